#!/bin/sh
# Builds the whole-conversion fuzz target with clang and runs it on one core.
#   fuzz/run-psd-convert-fuzzer.sh [SECONDS] [BUILD_DIR] [TEST_PROGRAMS]
# Seeds, all made by this project: the regression files, and the documents the reader and
# compositor tests build (written by the test programs in TEST_PROGRAMS, by default those of
# build/, when they are there). New inputs go to fuzz/corpus-work/convert/ (not committed);
# crashes, hangs and out-of-memory inputs to fuzz/corpus-work/convert/crashes/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-1800}
build=${2:-/tmp/psd-fuzz-build}
programs=${3:-$here/../build/tests/programs}
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target psd_convert_fuzzer

work="$here/corpus-work/convert"
mkdir -p "$work/queue" "$work/seeds" "$work/crashes"
cp "$here/../tests/data/converter/regress/"* "$work/seeds/" 2>/dev/null || true
if [ -x "$programs/psd_compose_tests" ] && [ -x "$programs/psd_reader_tests" ]; then
  VELLORAN_FIXTURE_DUMP="$work/seeds" "$programs/psd_compose_tests" --gtest_filter='-Corpus*' >/dev/null
  VELLORAN_FIXTURE_DUMP="$work/seeds" "$programs/psd_reader_tests" --gtest_filter='Table*' >/dev/null
fi
exec "$build/psd_convert_fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/queue" "$work/seeds"
