#!/usr/bin/env bash
# Builds the Debian package of Varnet into build-package/, checks its contents
# and prints its path. The programs are built as ./test builds them (-O2 -g,
# without the tests), and stripped in the package.
#
#   scripts/build-package.sh
#
# Install it with `apt-get install ./build-package/varnet_*.deb`.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/deps.sh"
varnet_install_deps

out=$here/build-package
cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNET_BUILD_TESTS=OFF -DVARNET_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(varnet_jobs)"
rm -f "$out"/varnet_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/varnet_*.deb)

help=()
# Once the project builds the help, the package must hold it.
cmake --build "$out" --target help | grep -qw varnet_help && help=(--help-files)
"$here/scripts/check-package.sh" deb "$out" "${help[@]}" "$deb" >&2
echo "$deb"
