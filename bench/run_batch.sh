#!/usr/bin/env bash
# Many programs at once: 500 copies of the example drill program converted
# to PNG and DXF by one command, with 1, 2 and all cores (-j); best of two
# runs each. Prints programs a second and keeps them in bench/out/batch.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
xphost=$PWD/build/linux/bin/xphost
out=$PWD/bench/out
count=${BATCH_BENCH_PROGRAMS:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/programs" "$out"
for i in $(seq 1 "$count"); do cp examples/drill.nc "$work/programs/part$i.nc"; done
cores=$(nproc)

# The best of two runs, in nanoseconds.
best() {
  local jobs=$1 best= start ns
  for _ in 1 2; do
    rm -rf "$work/drawings"
    start=$(date +%s%N)
    "$xphost" -q -j "$jobs" --import "$work"/programs/*.nc --out-dir "$work/drawings" \
      --format png,dxf
    ns=$(($(date +%s%N) - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  echo "$best"
}

{
  echo "batch: $count programs (examples/drill.nc) to .png and .dxf, one command"
  for jobs in 1 2 "$cores"; do
    awk -v jobs="$jobs" -v ns="$(best "$jobs")" -v n="$count" \
      'BEGIN { printf "  -j %-3s %6.2f s  %7.1f programs/s\n", jobs, ns / 1e9, n / (ns / 1e9) }'
  done
} | tee "$out/batch.txt"
