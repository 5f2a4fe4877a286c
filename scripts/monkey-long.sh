#!/usr/bin/env bash
# The long monkey run: random use of the program for many steps, split over
# a few processes with seeds of their own, in the normal build.
#
#   scripts/monkey-long.sh [TOTAL_STEPS] [PROCESSES] [BASE_SEED]
#
# TOTAL_STEPS defaults to 100000, PROCESSES to 4 and BASE_SEED to today's date
# (date +%Y%m%d), so that every day tries new paths; process i runs seed
# BASE_SEED * 10 + i. Each process writes its step log and its report to
# build/monkey-long/; a failure prints the command that replays it. The exit
# status is that of the first process that failed, 0 when all held.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
total=${1:-100000}
processes=${2:-4}
base=${3:-$(date +%Y%m%d)}
monkey="$here/build/app/varnet-monkey"
out="$here/build/monkey-long"

source "$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" -j "$(varnet_jobs)" --target varnet-monkey
mkdir -p "$out"

steps=$(( (total + processes - 1) / processes ))
start=$(date +%s)
pids=()
for i in $(seq 1 "$processes"); do
  seed=$(( base * 10 + i ))
  QT_QPA_PLATFORM=offscreen "$monkey" --seed "$seed" --steps "$steps" \
    --log "$out/steps-$seed.log" >"$out/report-$seed.txt" 2>&1 &
  pids+=("$!:$seed")
done

status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  seed=${entry##*:}
  if wait "$pid"; then
    echo "seed $seed: $steps steps, every check held"
  else
    code=$?
    echo "seed $seed: FAILED (exit $code), see $out/report-$seed.txt"
    grep -E '^(varnet-monkey:|Replay:)' "$out/report-$seed.txt" | head -5 || true
    [ "$status" -ne 0 ] || status=$code
  fi
done
echo "$(( steps * processes )) steps in $processes processes, $(( $(date +%s) - start )) s"
exit "$status"
