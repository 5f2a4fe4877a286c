#!/usr/bin/env bash
# Takes the README's screenshots from the running program, under Xvfb, into
# docs/images/ (or the folder given):
#
#   scripts/screenshots.sh [FOLDER]
#
# The book is varnet-genbook's, whose institutions and shops are all made up.
# VARNET_SCREENSHOT_DISPLAY names the X display to use (default :97); an X
# server already running there is used as it is, otherwise Xvfb is started and
# stopped again. A shot whose window does not appear is reported and left out;
# the others are still taken.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(mkdir -p "${1:-$here/docs/images}" && cd "${1:-$here/docs/images}" && pwd)
source "$here/scripts/deps.sh"
varnet_install_deps xdotool imagemagick

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(varnet_jobs)" --target varnet varnet-genbook >/dev/null

work=$(mktemp -d)
xvfb_pid=
varnet_pid=
cleanup() {
  [ -n "$varnet_pid" ] && kill "$varnet_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=${VARNET_SCREENSHOT_DISPLAY:-:97}
if ! xdotool getmouselocation >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
  done
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Four cards over three years, ending with this one.
"$here/build/tools/varnet-genbook" "$work/HOME.VNT" --cards 4 --years 3 --transactions 2400 --seed 9
cd "$work"
"$here/build/app/varnet" HOME.VNT >"$work/varnet.log" 2>&1 &
varnet_pid=$!

# The program's visible windows, one id a line.
windows() { xdotool search --all --onlyvisible --pid "$varnet_pid" 2>/dev/null | sort || true; }

# Waits up to five seconds for a visible window of the program whose title
# matches the pattern, and prints its id.
window_named() {
  local id
  for _ in $(seq 50); do
    id=$(xdotool search --all --onlyvisible --pid "$varnet_pid" --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Gives the keys to the window and prints the id of the window they open,
# waiting up to five seconds for it.
window_after_keys() {
  local window=$1
  shift
  local before
  before=$(windows)
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --delay 150 "$@"
  local id
  for _ in $(seq 50); do
    id=$(comm -13 <(echo "$before") <(windows) | head -n1)
    [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

taken=()
missed=()
shoot() {
  import -window "$1" "$out/$2.png"
  taken+=("$2")
}
# Closes a dialog as Cancel would and waits until it has gone.
dismiss() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 30); do
    windows | grep -qx "$1" || return 0
    sleep 0.1
  done
}

main=$(window_named '^Varnet 1\.0 - ') || {
  cat "$work/varnet.log" >&2
  echo "The main window did not appear." >&2
  exit 1
}
sleep 1 # the start-up window goes, the overview is drawn

# The overview of last month, the view a book opens at.
shoot "$main" overview

# The statement window: Credit Card > Edit > Monthly Statements.
if statement=$(window_after_keys "$main" alt+c e m); then
  shoot "$statement" statement
  dismiss "$statement"
else
  missed+=("statement (Credit Card > Edit > Monthly Statements opened no window)")
fi

# A card dialog: Credit Card > Edit > Account Data, the first card chosen.
if chooser=$(window_after_keys "$main" alt+c e a) && account=$(window_after_keys "$chooser" Down Return); then
  shoot "$account" card-dialog
  dismiss "$account"
else
  [ -n "${chooser:-}" ] && dismiss "$chooser"
  missed+=("card-dialog (Credit Card > Edit > Account Data and its card chooser opened no dialog)")
fi

echo "Taken into $out: ${taken[*]}"
for miss in "${missed[@]}"; do
  echo "Left out: $miss"
done
