#!/usr/bin/env bash
# Builds the Debian package of Varnet, checks its contents and prints its path
# as the last line of its output.
#
#   scripts/build-package.sh [BUILD_DIR]
#
# BUILD_DIR is build-package/ unless given. A new folder is configured as
# ./test builds the programs (-O2 -g), without the tests and benchmarks; a
# folder that is already configured is built as it is (./test packages its own
# build tree this way). The programs are stripped in the package. Install it
# with `apt-get install ./build-package/varnet_*.deb`.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/deps.sh"
varnet_install_deps

out=${1:-$here/build-package}
if [ ! -f "$out/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNET_BUILD_TESTS=OFF -DVARNET_BUILD_BENCH=OFF >/dev/null
fi
out=$(cd "$out" && pwd)
cmake --build "$out" -j "$(varnet_jobs)" >&2
rm -f "$out"/varnet_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
debs=("$out"/varnet_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack built no package in $out" >&2; exit 1; }
deb=${debs[0]}

"$here/scripts/check-package.sh" deb "$out" "$deb" >&2
echo "$deb"
