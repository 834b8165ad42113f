#!/bin/sh
# Builds the reader's fuzz target with clang and runs it on one core.
#   fuzz/run-psd-reader-fuzzer.sh [SECONDS] [BUILD_DIR]
# Seeds: the regression files, the fixtures the reader tests build (dump them first with
#   VELLORAN_FIXTURE_DUMP=fuzz/corpus-work/fixtures psd_reader_tests --gtest_filter='Table*'
# after creating that folder) and, when present, the small real documents of the shared corpus. New inputs go to fuzz/corpus-work/ (not committed); crashes to
# fuzz/corpus-work/crashes/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-600}
build=${2:-/tmp/psd-fuzz-build}
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target psd_reader_fuzzer

work="$here/corpus-work"
mkdir -p "$work/queue" "$work/seeds" "$work/crashes"
cp "$here/../tests/data/converter/regress/"* "$work/seeds/" 2>/dev/null || true
cp "$work/fixtures/"* "$work/seeds/" 2>/dev/null || true
corpus="${VELLORAN_PSD_CORPUS:-$here/../../shared/psd-corpus}"
if [ -d "$corpus" ]; then
  find "$corpus" -name '*.ps[db]' -size -200k -exec cp {} "$work/seeds/" \;
fi
exec "$build/psd_reader_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/queue" "$work/seeds"
