#!/usr/bin/env bash
# Times the start of the whole program on a generated book: from the moment
# the process is started to the first paint of the About box and to the first
# paint of the book's overview, which comes after the About box's half second,
# and the resident memory then. "After the half second" is the overview's time
# less the moment the About box's timer started and less its 500 ms. Runs under Xvfb (a real X server) and
# offscreen.
#
#   bench/startup.sh [TRANSACTIONS] [RUNS]     (defaults 100000 and 10)
#
# VS=OTHER_BUILD_DIR also times that build's probe, in turns with this one's
# (this, other, this, other, ...), so that both see the same machine.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$here/build}
transactions=${1:-100000}
runs=${2:-10}
builds=("$build")
[ -n "${VS:-}" ] && builds+=("$VS")

cmake --build "$build" -j "${VARNET_JOBS:-3}" --target startup_probe varnet-genbook >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
book="$work/BENCH.VNT"
"$build/tools/varnet-genbook" "$book" --cards 10 --years 5 --transactions "$transactions" >/dev/null
echo "book: $transactions transactions, $(stat -c %s "$book") bytes"
export XDG_RUNTIME_DIR="$work"

# One run of the probe of $probe_build on the platform $1.
env_probe() {
  if [ "$1" = xcb ]; then
    probe_build=$probe_build xvfb-run -a -s "-screen 0 1280x1024x24" \
      bash -c "QT_QPA_PLATFORM=xcb $probe"
  else
    probe_build=$probe_build QT_QPA_PLATFORM=offscreen bash -c "$probe"
  fi
}

measure() {
  local display=$1
  shift
  for b in "${!builds[@]}"; do : >"$work/runs$b.txt"; done
  for _ in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
      probe_build=${builds[$b]} "$@" >>"$work/runs$b.txt"
    done
  done
  for b in "${!builds[@]}"; do
    summarise "$display, ${builds[$b]}" "$work/runs$b.txt"
  done
}

summarise() {
  local label=$1 out=$2
  median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
  local times abouts afters n
  times=$(awk '/^overview_ms/ { print $2 }' "$out" | sort -n)
  abouts=$(awk '/^about_ms/ { print $2 }' "$out" | median)
  afters=$(awk '/^timer_ms/ { t = $2 } /^overview_ms/ { print $2 - t - 500 }' "$out" | sort -n)
  n=$(wc -l <<<"$times")
  awk -v label="$label" -v median="$(median <<<"$times")" -v n="$n" -v about="$abouts" \
      -v after="$(median <<<"$afters")" -v amin="$(head -1 <<<"$afters")" -v amax="$(tail -1 <<<"$afters")" \
      -v min="$(head -1 <<<"$times")" -v max="$(tail -1 <<<"$times")" -v file="$(stat -c %s "$book")" '
    /^VmHWM/ { if ($2 > hwm) hwm = $2 }
    /^VmRSS/ { if ($2 > rss) rss = $2 }
    END {
      printf "%s: About box after %.1f ms; overview after %.1f ms (min %.1f, max %.1f), %.1f ms after the half second (min %.1f, max %.1f); medians of %d; largest VmRSS %.1f MiB, VmHWM %.1f MiB (%.2f times the file)\n",
        label, about, median, min, max, after, amin, amax, n, rss / 1024, hwm / 1024, hwm * 1024 / file
    }' "$out"
}

probe='VARNET_T0=$(date +%s%N) "$probe_build/bench/startup_probe" "$book"'
export book

measure "xcb (Xvfb)" env_probe xcb
measure "offscreen" env_probe offscreen
