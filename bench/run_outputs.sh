#!/usr/bin/env bash
# The outputs at scale: the program of 1,000,000 blocks converted by
# `xphost --import FILE --out FILE.EXT -q` to each format, whole process,
# against the import alone (no --out). Best of three runs each, with the
# peak memory of that run; prints a line a format and keeps them in
# bench/out/outputs.txt. Run from the repository's root after the Linux
# build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/outputs.nc
blocks=${OUTPUTS_BENCH_BLOCKS:-1000000}
runs=${OUTPUTS_BENCH_RUNS:-3}
mkdir -p "$out"
"$bin/gen_program" "$program" "$blocks" >/dev/null

# "SECONDS KB" of the fastest of $runs runs of xphost with the arguments.
# Each run writes a new file: the one before is removed first, untimed, as
# freeing hundreds of megabytes is the file system's work (a third of a
# second for the DXF drawing on a disk mounted with discard), not the save's.
best() {
  local best= kb= line s
  for _ in $(seq "$runs"); do
    rm -f "$out"/drawing.{txt,dxf,svg,png}
    line=$(/usr/bin/time -f "%e %M" "$bin/xphost" --import "$program" "$@" -q 2>&1 >/dev/null |
           tail -n 1)
    s=${line% *}
    if [ -z "$best" ] || awk -v s="$s" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$s
      kb=${line#* }
    fi
  done
  echo "$best $kb"
}

read -r base base_kb < <(best)
{
  echo "outputs of $blocks blocks, whole process, best of $runs"
  printf '%-8s %7s s %8s kB\n' import "$base" "$base_kb"
  for ext in txt dxf svg png; do
    read -r s kb < <(best --out "$out/drawing.$ext")
    ratio=$(awk -v s="$s" -v b="$base" 'BEGIN { printf "%.1f", s / b }')
    printf '%-8s %7s s %8s kB  %5sx the import  %s bytes\n' ".$ext" "$s" "$kb" "$ratio" \
      "$(stat -c %s "$out/drawing.$ext")"
  done
} | tee "$out/outputs.txt"
rm -f "$out/outputs.nc" "$out"/drawing.{txt,dxf,svg,png}
