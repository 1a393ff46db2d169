#!/usr/bin/env bash
# The import benchmark: a program of 1,000,000 blocks through the stand-in
# host with line numbers on, against the bare read loop on the same file and
# against npm's gcode-toolpath (the version bench/package-lock.json pins,
# installed here with npm ci, into bench/node_modules).
# Run from the repository's root after the Linux build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/program.nc
blocks=${IMPORT_BENCH_BLOCKS:-1000000}
mkdir -p "$out"

# Installs again only when the package files changed since the last install.
install_toolpath() {
  local stamp=bench/node_modules/.installed
  if [ "$stamp" -nt bench/package.json ] && [ "$stamp" -nt bench/package-lock.json ] &&
     [ "$stamp" -nt bench/.npmrc ]; then
    return 0
  fi
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "bench: node and npm are needed for the gcode-toolpath comparison" \
         "(as root, tools/setup.sh --bench installs them)" >&2
    exit 1
  fi
  if ! (cd bench && npm ci --no-progress) >"$out/npm-ci.log" 2>&1; then
    echo "bench: npm ci could not install gcode-toolpath from bench/package-lock.json:" >&2
    tail -n 15 "$out/npm-ci.log" | sed 's/^/  /' >&2
    exit 1
  fi
  touch "$stamp"
}
install_toolpath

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

toolpath=$(node bench/toolpath_bench.js "$program" 2)
toolpath_s=$(figure toolpath_seconds "$toolpath")
if [ -z "$toolpath_s" ]; then
  echo "bench: bench/toolpath_bench.js printed no time" >&2
  exit 1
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
  printf "gcode-toolpath: %.3f s; gcode-toolpath / import: %.1fx (goal: at least 10x)\n", tp, tp / imp
}'
