#!/usr/bin/env bash
# Times varnet-report's views as a whole process against `cat BOOK > /dev/null`
# on the same file, side by side (cat, report, cat, report, ...; the ratio is
# the median of the pairs' ratios, so that it holds while the machine's speed
# drifts), and measures the peak memory of both, on made-up books of 10,000 to
# 1,000,000 transactions: the overview of a month and the Household views (the
# due dates, the credit use of a month, one card's statement check, the
# spending of a year and of a month).
#
#   bench/report_process.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR defaults to build/ beside this script's folder (a release build
# such as RelWithDebInfo); RUNS (default 21) is how often each command runs,
# the median is shown. Peak memory comes from GNU time (/usr/bin/time, Debian
# package "time").
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
runs=${2:-21}
genbook=$build/tools/varnet-genbook
report=$build/tools/varnet-report
for tool in "$genbook" "$report" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build first; GNU time: apt-get install time)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Wall time of one run of a command in microseconds.
run_us() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# The median of numbers, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Peak resident memory of a command in KiB.
peak_kib() {
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
  cat "$work/rss"
}

views=("overview 2024-06" "--today=2024-06-15 due" "credit-use 2024-06" "check 1 2024"
       "spending 2024" "spending 2024-06 --by item --advances")

printf '%-12s %5s %-24s %8s %8s %10s %6s %9s %11s %8s\n' \
  transactions cards view "file MB" "cat ms" "report ms" ratio "cat KiB" "report KiB" "RSS/file"
for transactions in 10000 100000 1000000; do
  for cards in 10 100; do
    book=$work/B${transactions}C${cards}.VNT
    "$genbook" "$book" --cards "$cards" --years 5 --first-year 2020 --transactions "$transactions" --seed 1
    cat "$book" >/dev/null # into the page cache before the first timed run
    size=$(stat -c %s "$book")
    cat_kib=$(peak_kib cat "$book")
    for view in "${views[@]}"; do
      read -r -a words <<<"$view"
      : >"$work/pairs"
      for ((i = 0; i < runs; i++)); do
        c=$(run_us cat "$book")
        r=$(run_us "$report" "$book" "${words[@]}")
        echo "$c $r" >>"$work/pairs"
      done
      cat_ms=$(awk '{ print $1 / 1000 }' "$work/pairs" | median)
      report_ms=$(awk '{ print $2 / 1000 }' "$work/pairs" | median)
      ratio=$(awk '{ print $2 / $1 }' "$work/pairs" | median)
      report_kib=$(peak_kib "$report" "$book" "${words[@]}")
      awk -v t="$transactions" -v c="$cards" -v v="$view" -v s="$size" -v cm="$cat_ms" \
          -v rm="$report_ms" -v ra="$ratio" -v ck="$cat_kib" -v rk="$report_kib" 'BEGIN {
        printf "%-12d %5d %-24s %8.1f %8.1f %10.1f %6.2f %9d %11d %8.2f\n",
               t, c, v, s / 1e6, cm, rm, ra, ck, rk, rk * 1024 / s }'
    done
  done
done
