#!/usr/bin/env bash
# Installs the Debian package into a clean Debian 12 root and shows that its
# program opens a book: the way a user's fresh machine would take it.
#
#   scripts/try-package.sh DEB ROOT [SCREENSHOT.png]
#
# ROOT (a folder outside the repository) is made once with debootstrap, kept
# untouched as ROOT.clean and copied afresh for every try. In the copy,
# `apt-get install ./varnet_*.deb` brings the package's dependencies from
# Debian's registry (without the recommended packages, so the declared
# dependencies alone must do); then the installed varnet-genbook writes a book,
# varnet-report prints it, and the installed varnet shows it under Xvfb
# (VARNET_SCREENSHOT_DISPLAY, default :97), photographed into SCREENSHOT.png.
# Needs root (chroot).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deb=$(realpath "${1:?usage: try-package.sh DEB ROOT [SCREENSHOT.png]}")
root=$(realpath -m "${2:?missing ROOT}")
shot=${3:-}
[ -z "$shot" ] || shot=$(realpath -m "$shot")
source "$here/scripts/deps.sh"
varnet_install_deps debootstrap xvfb xdotool imagemagick

if [ ! -d "$root.clean" ]; then
  echo "Making a clean Debian 12 root in $root.clean"
  debootstrap --variant=minbase bookworm "$root.clean.part" >"$root.debootstrap.log" 2>&1 ||
    { tail "$root.debootstrap.log" >&2; exit 1; }
  mv "$root.clean.part" "$root.clean"
fi
rm -rf "$root"
cp -a "$root.clean" "$root"

xvfb_pid=
varnet_pid=
cleanup() {
  [ -n "$varnet_pid" ] && kill "$varnet_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

cp "$deb" "$root/tmp/"
in_root apt-get update -qq
before=$(in_root dpkg-query -W -f '.\n' | wc -l)
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "./tmp/$(basename "$deb")" >"$root/tmp/install.log" 2>&1 ||
  { cat "$root/tmp/install.log" >&2; exit 1; }
echo "Installed: $(in_root dpkg-query -W -f '${Package} ${Version} (${Status})' varnet)," \
  "with $(($(in_root dpkg-query -W -f '.\n' | wc -l) - before - 1)) packages it depends on"
in_root dpkg -L varnet | grep -E '^/usr/(bin|share/(applications|metainfo|mime/packages|varnet))/'
in_root varnet --version
in_root varnet-genbook /root/HOME.VNT --cards 4 --years 2 --transactions 1200 --seed 9
in_root varnet-report /root/HOME.VNT cards | cut -f1-3

export DISPLAY=${VARNET_SCREENSHOT_DISPLAY:-:97}
if ! xdotool getmouselocation >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
# The X server's abstract socket reaches into the root; nothing else of the
# host's does.
status=0
in_root env DISPLAY="$DISPLAY" varnet --no-such-option 2>/dev/null || status=$?
[ "$status" -eq 64 ] || { echo "varnet --no-such-option exited with $status, not 64" >&2; exit 1; }
echo "varnet --no-such-option: exit status 64"
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  sh -c 'cd /root && exec varnet HOME.VNT' >"$root/tmp/varnet.log" 2>&1 &
varnet_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Varnet 1\.0 - \(home' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  cat "$root/tmp/varnet.log" >&2
  echo "The installed program showed no book." >&2
  exit 1
fi
sleep 1
echo "The installed program shows the book: window \"$(xdotool getwindowname "$window")\""
if [ -n "$shot" ]; then
  import -window "$window" "$shot"
  echo "Screenshot: $shot"
fi
