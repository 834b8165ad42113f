#!/bin/bash
# Benchmark psdconvert against ImageMagick on the benchmark documents.
#
#   bench/run_bench.sh [--psdconvert PATH] [--data DIR] [--sets A,B,C,D,E] [--runs N]
#
# Makes the documents first when DIR does not hold them yet (about two minutes, 470 MB; they
# are never part of the repository), then runs compare.py, which prints the table.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
psdconvert=${PSDCONVERT:-/work/build-speed/bin/psdconvert}
data=/work/bench-data
generator=${BENCH_GENERATOR:-$repo/../shared/bench/make_bench_psds.py}
compare_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --psdconvert) psdconvert=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --sets|--runs) compare_args+=("$1" "$2"); shift 2 ;;
    *) echo "run_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
# psd-tools, numpy and Pillow come with Debian's Python.
python=/usr/bin/python3

"$here/ensure_bench_data.sh" "$generator" "$data"

# Debian's ImageMagick policy forbids writing PDF. The peer is measured with that one rule
# lifted and every other rule (memory, disk and size limits) as shipped.
policy_dir=$(mktemp -d)
trap 'rm -rf "$policy_dir"' EXIT
system_policy=/etc/ImageMagick-6/policy.xml
grep -v 'domain="coder" rights="none" pattern="PDF"' "$system_policy" > "$policy_dir/policy.xml"

run_compare=("$python" "$here/compare.py" --psdconvert "$psdconvert" --data "$data" "${compare_args[@]}")
if MAGICK_CONFIGURE_PATH=$policy_dir /usr/bin/convert -size 1x1 xc:white "$policy_dir/probe.pdf" 2>/dev/null; then
  MAGICK_CONFIGURE_PATH=$policy_dir "${run_compare[@]}"
  exit
fi
# This ImageMagick lets the system policy's later "none" win over a private folder, so the
# private policy is shown in place of the system one, in a mount namespace of this run only.
unshare --mount -- sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh \
  "$policy_dir/policy.xml" "$system_policy" "${run_compare[@]}"
