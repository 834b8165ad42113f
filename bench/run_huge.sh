#!/bin/bash
# The document larger than memory: makes a 30000 x 30000 RGB 16-bit PSB (5.4 GB of samples)
# outside the repository, converts it with /usr/bin/time -v watching the peak memory, checks
# every row of the PDF against the document, and deletes both files.
#
#   bench/run_huge.sh [--psdconvert PATH] [--dir DIR] [--size N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
psdconvert=${PSDCONVERT:-/work/build-speed/bin/psdconvert}
dir=/work/bench-data/huge
size=30000
while [ $# -gt 0 ]; do
  case $1 in
    --psdconvert) psdconvert=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "run_huge.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$dir"
psb="$dir/huge_${size}.psb"
pdf="$dir/huge_${size}.pdf"
trap 'rm -f "$psb" "$pdf"' EXIT
df -h "$dir" | tail -1
start=$(date +%s)
/usr/bin/python3 "$here/huge_psb.py" make "$psb" --size "$size"
echo "made $(du -h "$psb" | cut -f1) in $(( $(date +%s) - start )) s"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/time -v "$psdconvert" -out pdf -o "$pdf" "$psb" 2> "$dir/time.txt"
grep -E "Elapsed|Maximum resident|User time|System time|Exit status" "$dir/time.txt"
echo "output $(stat -c %s "$pdf") bytes from $(stat -c %s "$psb") bytes of document"
/usr/bin/python3 "$here/huge_psb.py" check "$pdf" --size "$size"
