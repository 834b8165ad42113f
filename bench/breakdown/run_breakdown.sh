#!/bin/bash
# Builds stage_breakdown against the converter library of a build folder and runs it on the
# benchmark documents (or on the documents given).
#
#   bench/breakdown/run_breakdown.sh [--build DIR] [--level N] [DOCUMENT ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=/work/build-speed
level=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  set -- /work/bench-data/A_rgb8_6000x4000.psd /work/bench-data/B_rgb16_6000x4000.psd \
         /work/bench-data/C_cmyk8_a4_600dpi.psd /work/bench-data/D_rgb8_layers_3000x2000.psd
fi
ninja -C "$build" psdcore >/dev/null
lib=$(find "$build" -name libpsdcore.a | head -1)
exe="$build/stage_breakdown"
deflate_lib=-lisal
grep -q "PSDCONVERT_DEFLATE_LIBDEFLATE" "$build/build.ninja" && deflate_lib=-ldeflate
g++ -std=c++20 -O2 -I"$repo/converter" "$here/stage_breakdown.cpp" "$lib" $deflate_lib -lpthread -o "$exe"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for doc in "$@"; do "$exe" "$doc" $level; done
