#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and fuzzes the book-file
# reader for the given number of seconds.
#
#   fuzz/run-fuzz.sh SECONDS [extra libFuzzer options]
#
# VARNET_FUZZ_JOBS (default 2) sets the number of fuzzing processes. New inputs
# go to fuzz/corpus-run/, crashes to fuzz/crash-*; the seed corpus in
# fuzz/corpus/ is only read.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz/run-fuzz.sh SECONDS [libFuzzer options]}
shift
jobs=${VARNET_FUZZ_JOBS:-2}

source "$here/scripts/deps.sh"
# Only fuzzing needs clang and its fuzzer runtime; ./test does not.
varnet_install_deps clang libclang-rt-14-dev

cd "$here"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target bookfile_fuzz -j 8

mkdir -p fuzz/corpus-run
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec build-fuzz/fuzz/bookfile_fuzz -max_total_time="$seconds" -fork="$jobs" \
  -max_len=65536 -rss_limit_mb=2048 -timeout=10 -artifact_prefix=fuzz/ -print_final_stats=1 \
  "$@" fuzz/corpus-run fuzz/corpus
