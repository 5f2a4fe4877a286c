#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and fuzzes one target
# for the given number of seconds.
#
#   fuzz/run-fuzz.sh SECONDS [TARGET] [extra libFuzzer options]
#
# TARGET is bookfile (the book-file reader, the file-level reads and saves,
# recovery files; the default) or statement (the OFX, QIF and CSV statement
# readers and the import). VARNET_FUZZ_JOBS (default 2) sets the number of fuzzing
# processes. New inputs go to fuzz/corpus-run/ (fuzz/corpus-run-statement/),
# crashes to fuzz/crash-*; the seed corpus in fuzz/corpus/
# (fuzz/corpus-statements/) is only read.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz/run-fuzz.sh SECONDS [bookfile|statement] [libFuzzer options]}
shift
target=bookfile
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  target=$1
  shift
fi
case "$target" in
  bookfile) seeds=fuzz/corpus; run=fuzz/corpus-run ;;
  statement) seeds=fuzz/corpus-statements; run=fuzz/corpus-run-statement ;;
  *) echo "unknown fuzz target: $target (bookfile or statement)" >&2; exit 64 ;;
esac
jobs=${VARNET_FUZZ_JOBS:-2}

source "$here/scripts/deps.sh"
# Only fuzzing needs clang and its fuzzer runtime; ./test does not.
varnet_install_deps clang libclang-rt-14-dev

cd "$here"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzz" -j "${VARNET_JOBS:-4}"

mkdir -p "$run"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -fork="$jobs" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=10 -artifact_prefix=fuzz/ -print_final_stats=1 \
  "$@" "$run" "$seeds"
