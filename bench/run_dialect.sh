#!/usr/bin/env bash
# The readings' pass before the import, on the program of 1,000,000 blocks:
# the scan that every reading makes (--dialect auto chooses by it), shared
# out among the processors this runs on, again on two of them, and in order
# on one; and the scan with the NGC reading's translation; each against
# the import of the same program in the same process (bench/dialect_bench,
# best of the rounds). Prints one line and keeps it in
# bench/out/dialect.txt. Run from the repository's root after the Linux
# build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/dialect.nc
blocks=${DIALECT_BENCH_BLOCKS:-1000000}
rounds=${DIALECT_BENCH_ROUNDS:-5}
mkdir -p "$out"
"$bin/gen_program" "$program" "$blocks" >/dev/null
processors=$(nproc)
# Two of the processors this may run on.
two=$(python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:2])))')
on_two=$(taskset -c "$two" "$bin/dialect_bench" "$program" "$rounds" | sed -n 's/^scan_seconds //p')
"$bin/dialect_bench" "$program" "$rounds" |
  awk -v blocks="$blocks" -v rounds="$rounds" -v processors="$processors" -v two="$on_two" '
  { v[$1] = $2 }
  END {
    if (!("import_seconds" in v) || two == "") exit 1
    i = v["import_seconds"]
    printf "readings of %d blocks, best of %d: scan %.3f s on %d processors (%.0f%% of the " \
           "import), %.3f s on 2, %.3f s in order on one; scan and NGC translation %.3f s " \
           "(%.2fx the import), import %.3f s\n",
           blocks, rounds, v["scan_seconds"], processors, 100 * v["scan_seconds"] / i, two,
           v["scan_in_order_seconds"], v["scan_and_translation_seconds"],
           v["scan_and_translation_seconds"] / i, i
  }' | tee "$out/dialect.txt"
rm -f "$program"
