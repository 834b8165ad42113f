#!/bin/bash
# Pages painted from layers, side by side with the flattened path, under a memory cap:
#   D          the layered 3000 x 2000 benchmark document, from its flattened image
#   D-layers   the same document with its flattened image marked as not real: painted from layers
#   huge-layer a PSB declaring 60000 x 60000 pixels with one 10 x 10 layer and no flattened image
# Prints per row the exit status, median wall and CPU time and largest peak memory of RUNS
# conversions (/usr/bin/time -v), and the first line psdconvert wrote to stderr. Every conversion runs under
# `ulimit -v` (4 GiB by default) so that a converter that wants more fails instead of taking the
# machine down. The documents are made in DIR (never part of the repository); D comes from the
# benchmark documents, made first when missing (see run_bench.sh).
#
#   bench/run_layers.sh [--psdconvert PATH] [--dir DIR] [--runs N] [--cap-mib MIB] [--size N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
psdconvert=${PSDCONVERT:-/work/build-speed/bin/psdconvert}
data=/work/bench-data
dir=$data/layers
runs=3
cap_mib=4096
size=60000
generator=${BENCH_GENERATOR:-$repo/../shared/bench/make_bench_psds.py}
while [ $# -gt 0 ]; do
  case $1 in
    --psdconvert) psdconvert=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cap-mib) cap_mib=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "run_layers.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
python=/usr/bin/python3

"$here/ensure_bench_data.sh" "$generator" "$data"
mkdir -p "$dir"
d="$data/D_rgb8_layers_3000x2000.psd"
d_layers="$dir/D_rgb8_layers_3000x2000_no_composite.psd"
huge="$dir/one_layer_${size}.psb"
[ -f "$d_layers" ] && [ "$d_layers" -nt "$d" ] || "$python" "$here/layer_docs.py" without-composite "$d" "$d_layers"
"$python" "$here/layer_docs.py" huge "$huge" --size "$size"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
echo "$("$psdconvert" --version 2>/dev/null || echo psdconvert); $(nproc) processor(s); cap $cap_mib MiB; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-11s %11s %5s %9s %9s %10s  %s\n' row input exit "wall s" "cpu s" "peak MiB" "message"

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

row() {
  local name=$1 input=$2 walls=() cpus=() peak=0 status=0 message=""
  for ((i = 0; i < runs; i++)); do
    status=0
    ( ulimit -v $((cap_mib * 1024)); exec /usr/bin/time -v -o "$scratch/time.txt" \
        "$psdconvert" -out pdf -o "$scratch/out.pdf" "$input" ) 2> "$scratch/err.txt" || status=$?
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
                for (k = 1; k <= n; k++) s = s * 60 + t[k]; print s}' "$scratch/time.txt")")
    cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$scratch/time.txt")")
    local kib
    kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$scratch/time.txt")
    [ "${kib:-0}" -gt "$peak" ] && peak=$kib
    message=$(grep -v '^Command exited with non-zero status' "$scratch/err.txt" | head -1 | cut -c1-150 || true)
    rm -f "$scratch/out.pdf"
  done
  printf '%-11s %11s %5s %9.2f %9.2f %10.1f  %s\n' "$name" "$(numfmt --to=iec --suffix=B "$(stat -c %s "$input")")" \
    "$status" "$(median "${walls[@]}")" "$(median "${cpus[@]}")" \
    "$(echo "$peak / 1024" | bc -l)" "${message:--}"
}

row D "$d"
row D-layers "$d_layers"
row huge-layer "$huge"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
