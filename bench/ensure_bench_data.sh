#!/bin/bash
# Makes the benchmark documents in DATA unless it already holds the ones GENERATOR makes:
# every file its manifest lists must be there and match, and the generator must be the one
# that made them.
#
#   bench/ensure_bench_data.sh GENERATOR DATA
set -euo pipefail
generator=$1
data=$2
stamp="$data/GENERATOR.sha256"
want=$(sha256sum "$generator" | cut -d' ' -f1)
if [ -f "$data/MANIFEST.sha256" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] &&
   [ "$(wc -l < "$data/MANIFEST.sha256")" -eq 54 ] &&
   (cd "$data" && sha256sum --quiet -c MANIFEST.sha256 >/dev/null 2>&1); then
  exit 0
fi
echo "making the benchmark documents in $data (about two minutes)" >&2
mkdir -p "$data"
rm -f "$data/MANIFEST.sha256" "$stamp"
/usr/bin/python3 "$generator" "$data" >&2
echo "$want" > "$stamp"
