#!/usr/bin/env bash
# The readings' pass before the import, on the program of 1,000,000 blocks:
# the scan that every reading makes (--dialect auto chooses by it), and the
# scan with the NGC reading's translation, each against the import of the
# same program in the same process (bench/dialect_bench, best of the
# rounds). Prints one line and keeps it in bench/out/dialect.txt. Run from
# the repository's root after the Linux build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/dialect.nc
blocks=${DIALECT_BENCH_BLOCKS:-1000000}
rounds=${DIALECT_BENCH_ROUNDS:-5}
mkdir -p "$out"
"$bin/gen_program" "$program" "$blocks" >/dev/null
"$bin/dialect_bench" "$program" "$rounds" | awk -v blocks="$blocks" -v rounds="$rounds" '
  { v[$1] = $2 }
  END {
    if (!("import_seconds" in v)) exit 1
    i = v["import_seconds"]
    printf "readings of %d blocks, best of %d: scan %.3f s (%.0f%% of the import), " \
           "scan and NGC translation %.3f s (%.2fx the import), import %.3f s\n",
           blocks, rounds, v["scan_seconds"], 100 * v["scan_seconds"] / i,
           v["scan_and_translation_seconds"], v["scan_and_translation_seconds"] / i, i
  }' | tee "$out/dialect.txt"
rm -f "$program"
