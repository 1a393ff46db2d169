#!/usr/bin/env bash
# The import benchmark: a program of 1,000,000 blocks through the stand-in
# host with line numbers on, against the bare read loop on the same file and
# against npm's gcode-toolpath (installed here, into bench/node_modules).
# Run from the repository's root after the Linux build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/program.nc
blocks=${IMPORT_BENCH_BLOCKS:-1000000}
mkdir -p "$out"

"$bin/gen_program" "$program" "$blocks"

figure() { sed -n "s/^$1 //p" <<<"$2"; }

# Rounds of the bare read loop and the import, one after the other.
import=$("$bin/import_bench" "$program" "${IMPORT_BENCH_ROUNDS:-10}")
loop_s=$(figure read_loop_seconds "$import")
lines=$(figure read_loop_lines "$import")
import_s=$(figure import_seconds "$import")
first_s=$(figure import_first_seconds "$import")
entities=$(figure import_entities "$import")
record_bytes=$(figure import_record_bytes "$import")
baseline_kb=$(figure import_baseline_kb "$import")
peak_kb=$(figure import_peak_kb "$import")

toolpath_s=
if command -v npm >/dev/null && command -v node >/dev/null; then
  if [ ! -d bench/node_modules/gcode-toolpath ]; then
    npm install --prefix bench --no-save --no-audit --no-fund gcode-toolpath >/dev/null 2>&1 || true
  fi
  if [ -d bench/node_modules/gcode-toolpath ]; then
    toolpath=$(node bench/toolpath_bench.js "$program" 2)
    toolpath_s=$(figure toolpath_seconds "$toolpath")
  fi
fi

awk -v lines="$lines" -v loop="$loop_s" -v imp="$import_s" -v first="$first_s" -v ent="$entities" \
    -v rec="$record_bytes" -v base="$baseline_kb" -v peak="$peak_kb" -v tp="$toolpath_s" '
BEGIN {
  printf "program: %d lines (bench/out/program.nc)\n", lines
  printf "import (line numbers on): %.3f s, %.0f blocks/s, %d entities, %.1f MB of records\n",
         imp, lines / imp, ent, rec / 1048576
  printf "peak memory: %.1f MB (%.1f MB at start, %.1f MB added): %.2fx the records (%.2fx with the start)\n",
         peak / 1024, base / 1024, (peak - base) / 1024, (peak - base) * 1024 / rec, peak * 1024 / rec
  printf "bare read loop: %.3f s; import / loop: %.2fx (goal: at most 3x)\n", loop, imp / loop
  printf "first import (it also maps the memory of the drawing): %.3f s, %.2fx the loop\n", first, first / loop
  if (tp != "")
    printf "gcode-toolpath: %.3f s; gcode-toolpath / import: %.1fx (goal: at least 10x)\n", tp, tp / imp
  else
    printf "gcode-toolpath: not run (node or npm missing, or the install failed)\n"
}'
