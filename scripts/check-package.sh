#!/usr/bin/env bash
# Checks what a build installs and packages.
#
#   scripts/check-package.sh install BUILD_DIR
#       `cmake --install` into a scratch DESTDIR gives exactly the expected
#       files, the help among them, the PNG icons have their sizes and the
#       manual pages render without warnings.
#   scripts/check-package.sh desktop BUILD_DIR
#       the .desktop file, the AppStream metainfo and the book file type pass
#       their validators, and the desktop's file-type database takes both
#       *.VNT and *.vnt for the type the program opens.
#   scripts/check-package.sh deb BUILD_DIR [DEB]
#       the Debian package (DEB, or one cpack builds now) holds the same files
#       under /usr and declares the dependencies the program needs.
#
# A check whose tools are missing says so and exits 77, which CTest counts as
# skipped; scripts/deps.sh installs them.
set -euo pipefail

mode=${1:?usage: check-package.sh install|desktop|deb BUILD_DIR [DEB]}
build=$(cd "${2:?missing BUILD_DIR}" && pwd)
deb=${3:-}

app_id=io.github.varnet.Varnet
expected=(
  bin/varnet
  bin/varnet-genbook
  bin/varnet-report
  share/applications/$app_id.desktop
  share/icons/hicolor/128x128/apps/varnet.png
  share/icons/hicolor/256x256/apps/varnet.png
  share/icons/hicolor/32x32/apps/varnet.png
  share/icons/hicolor/48x48/apps/varnet.png
  share/icons/hicolor/scalable/apps/varnet.svg
  share/man/man1/varnet-genbook.1.gz
  share/man/man1/varnet-report.1.gz
  share/man/man1/varnet.1.gz
  share/metainfo/$app_id.metainfo.xml
  share/mime/packages/varnet-book.xml
  share/varnet/varnet10.qch
  share/varnet/varnet10.qhc
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() {
  echo "SKIPPED: $*"
  exit 77
}
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh installs it)"
  done
}
# Compares a sorted list of files with the expected one.
compare_files() {
  local what=$1 actual=$2
  local want=$scratch/expected.txt
  printf '%s\n' "${expected[@]}" | LC_ALL=C sort >"$want"
  if ! diff -u --label expected --label "$what" "$want" "$actual" >&2; then
    fail "$what differs from the expected files (- missing, + unexpected)"
  fi
}
install_into() {
  DESTDIR=$1 cmake --install "$build" --prefix /usr >/dev/null
}
# A PNG's width and height, from its IHDR chunk.
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ')
  read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

case $mode in
install)
  root=$scratch/root
  install_into "$root"
  (cd "$root/usr" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/installed.txt"
  compare_files "installed files" "$scratch/installed.txt"
  for size in 32 48 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/varnet.png
    [ -f "$png" ] || continue
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] || fail "the ${size} px icon is $got"
  done
  for program in varnet varnet-report varnet-genbook; do
    [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
  done
  if command -v man >/dev/null; then
    for page in "$root"/usr/share/man/man1/*.1.gz; do
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
      [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    done
  else
    echo "man is missing: the manual pages are not rendered"
  fi
  ;;

desktop)
  need desktop-file-validate appstreamcli update-mime-database
  root=$scratch/root
  install_into "$root"
  share=$root/usr/share
  desktop=$share/applications/$app_id.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $app_id.desktop"
  appstreamcli validate --no-net --pedantic "$share/metainfo/$app_id.metainfo.xml" >"$scratch/as.txt" 2>&1 ||
    { cat "$scratch/as.txt" >&2; fail "appstreamcli refuses the metainfo"; }
  # A double-clicked book reaches the program as its one argument.
  grep -qx 'Exec=varnet %f' "$desktop" || fail "the .desktop file does not start 'varnet %f'"
  grep -qx 'MimeType=application/x-varnet-book;' "$desktop" ||
    fail "the .desktop file does not open application/x-varnet-book"
  grep -qx 'Icon=varnet' "$desktop" || fail "the .desktop file does not name the icon varnet"
  update-mime-database "$share/mime" >/dev/null 2>&1 ||
    fail "update-mime-database refuses varnet-book.xml"
  # One glob that ignores case (a case-sensitive one would carry ":cs"), so
  # that both HOME.VNT and home.vnt are books.
  grep -qxE '[0-9]+:application/x-varnet-book:\*\.vnt' "$share/mime/globs2" ||
    fail "the file-type database does not take *.VNT and *.vnt as books"
  ;;

deb)
  need dpkg-deb
  if [ -z "$deb" ]; then
    need dpkg-shlibdeps cpack
    cpack --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
      { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack could not build the package" >&2; exit 1; }
    deb=$(ls "$scratch"/cpack/varnet_*.deb)
  fi
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$scratch/packaged.txt"
  compare_files "packaged files" "$scratch/packaged.txt"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = varnet ] || fail "the package is called $(field Package)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "the package is for $(field Architecture)"
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  [ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version), not $version"
  depends=$(field Depends)
  echo "Depends: $depends"
  # What the programs link (found by dpkg-shlibdeps) and what Qt loads at run time.
  names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
  for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 \
    qt6-qpa-plugins libqt6sql6-sqlite; do
    grep -qxF "$package" <<<"$names" || fail "the package does not depend on $package"
  done
  # OFX is read by the program's own reader; no OFX library comes with it.
  if grep -q '^libofx' <<<"$names"; then fail "the package still depends on libofx"; fi
  duplicates=$(sort <<<"$names" | uniq -d)
  [ -z "$duplicates" ] || fail "the package names these twice: $duplicates"
  owners=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --numeric-owner | awk '{print $2}' | sort -u)
  [ "$owners" = "0/0" ] || fail "the package's files are owned by $owners, not root"
  ;;

*)
  echo "unknown check $mode" >&2
  exit 2
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "$mode: all checks passed"
