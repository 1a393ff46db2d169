#!/usr/bin/env bash
# The import benchmark, on a program of 1,000,000 blocks with line numbers
# on (the default settings):
#   - the whole process as a user runs it, xphost --import FILE -q, from
#     start to exit, in interleaved rounds with the bare read loop of
#     bench/bare_loop.c as a process of its own (bench/process_bench):
#     each run after an idle gap of a few seconds, as a user's single run
#     meets the machine (on a virtual machine that hands freed memory back
#     to its host, a process then gets memory the host must give again),
#     and back to back;
#   - in the same rounds, the module alone against the counting host
#     (bench/module_bench), whose appends must equal the stand-in's,
#     record by record;
#   - the warm rounds in one process (bench/import_bench), each after the
#     one before in the same process;
#   - the whole process again on 4,000,000 and 16,000,000 blocks, idle and
#     back to back, to show the cost linear;
#   - npm's gcode-toolpath on the same file (the version
#     bench/package-lock.json pins, installed here with npm ci, into
#     bench/node_modules).
# Run from the repository's root after the Linux build (make bench).
# IMPORT_BENCH_BLOCKS, IMPORT_BENCH_ROUNDS (the interleaved rounds, at
# least 11), IMPORT_BENCH_IDLE_ROUNDS (at least 5), IMPORT_BENCH_IDLE_SECONDS,
# IMPORT_BENCH_WARM_ROUNDS, IMPORT_BENCH_LARGE_BLOCKS and
# IMPORT_BENCH_HUGE_BLOCKS (0: no such run) change the figures.
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/program.nc
large=$out/program_large.nc
huge=$out/program_huge.nc
blocks=${IMPORT_BENCH_BLOCKS:-1000000}
large_blocks=${IMPORT_BENCH_LARGE_BLOCKS:-4000000}
huge_blocks=${IMPORT_BENCH_HUGE_BLOCKS:-16000000}
rounds=${IMPORT_BENCH_ROUNDS:-31}
idle_rounds=${IMPORT_BENCH_IDLE_ROUNDS:-11}
idle=${IMPORT_BENCH_IDLE_SECONDS:-3}
warm_rounds=${IMPORT_BENCH_WARM_ROUNDS:-10}
mkdir -p "$out"

if [ "$rounds" -lt 11 ] || [ "$idle_rounds" -lt 5 ]; then
  echo "bench: at least 11 interleaved rounds back to back and 5 idle" \
       "(IMPORT_BENCH_ROUNDS=$rounds, IMPORT_BENCH_IDLE_ROUNDS=$idle_rounds)" >&2
  exit 2
fi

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

"$bin/gen_program" "$program" "$blocks" >/dev/null
"$bin/gen_program" "$large" "$large_blocks" >/dev/null

figure() {
  local value
  value=$(sed -n "s/^$1 //p" <<<"$2")
  if [ -z "$value" ]; then
    echo "bench: no figure $1" >&2
    exit 1
  fi
  echo "$value"
}

# The whole processes, interleaved: the loop, the import, the module alone;
# then the loop and the import each after an idle gap.
whole=$("$bin/process_bench" "$rounds" \
  -- loop "$bin/bare_loop" "$program" \
  -- import "$bin/xphost" --import "$program" -q \
  -- module "$bin/module_bench" "$program")
idle_whole=$("$bin/process_bench" "$idle_rounds" --idle "$idle" \
  -- loop "$bin/bare_loop" "$program" \
  -- import "$bin/xphost" --import "$program" -q)

# The warm rounds, and the drawing the import makes.
warm=$("$bin/import_bench" "$program" "$warm_rounds")

# The module alone must append what the stand-in's import appends: as many
# of each kind, and the same records byte by byte.
kinds=$(figure import_kinds "$warm")
alone=$("$bin/module_bench" "$program" --digest)
module_kinds=$(figure module_kinds "$alone")
if [ "$kinds" != "$module_kinds" ]; then
  echo "bench: the module alone appended $module_kinds; through the stand-in: $kinds" >&2
  exit 1
fi
if [ "$(figure import_digest "$warm")" != "$(figure module_digest "$alone")" ]; then
  echo "bench: the module alone appended other records than through the stand-in" >&2
  exit 1
fi

# Fewer rounds on the large programs: each takes four or sixteen times as
# long. Prints "RATIO MEDIAN MIN PEAK_KB" back to back, then idle.
larger() {
  local file=$1 back_rounds=$2 idle_rounds=$3 back idle_run
  back=$("$bin/process_bench" "$back_rounds" \
    -- loop "$bin/bare_loop" "$file" -- import "$bin/xphost" --import "$file" -q)
  idle_run=$("$bin/process_bench" "$idle_rounds" --idle "$idle" \
    -- loop "$bin/bare_loop" "$file" -- import "$bin/xphost" --import "$file" -q)
  for run in "$back" "$idle_run"; do
    echo "$(figure import_ratio_median "$run") $(figure import_median_seconds "$run")" \
         "$(figure import_min_seconds "$run") $(figure import_peak_kb "$run")"
  done
}
large_figures=$(larger "$large" 9 5)
rm -f "$large"
huge_figures="0 0 0 0"$'\n'"0 0 0 0"
if [ "$huge_blocks" -gt 0 ]; then
  "$bin/gen_program" "$huge" "$huge_blocks" >/dev/null
  huge_figures=$(larger "$huge" 3 3)
  rm -f "$huge"
fi

toolpath=$(node bench/toolpath_bench.js "$program" 2)

awk -v blocks="$blocks" -v bytes="$(stat -c %s "$program")" \
    -v lines="$(figure read_loop_lines "$warm")" \
    -v loop="$(figure loop_median_seconds "$whole")" \
    -v loop_min="$(figure loop_min_seconds "$whole")" \
    -v imp="$(figure import_median_seconds "$whole")" \
    -v imp_min="$(figure import_min_seconds "$whole")" \
    -v ratio="$(figure import_ratio_median "$whole")" \
    -v ratio_min="$(figure import_ratio_min "$whole")" \
    -v peak="$(figure import_peak_kb "$whole")" \
    -v idle="$idle" -v idle_rounds="$idle_rounds" \
    -v idle_loop="$(figure loop_median_seconds "$idle_whole")" \
    -v idle_imp="$(figure import_median_seconds "$idle_whole")" \
    -v idle_imp_min="$(figure import_min_seconds "$idle_whole")" \
    -v idle_ratio="$(figure import_ratio_median "$idle_whole")" \
    -v idle_ratio_min="$(figure import_ratio_min "$idle_whole")" \
    -v idle_cpu="$(figure import_cpu_median_seconds "$idle_whole")" \
    -v mod="$(figure module_median_seconds "$whole")" \
    -v mod_ratio="$(figure module_ratio_median "$whole")" \
    -v mod_ratio_min="$(figure module_ratio_min "$whole")" \
    -v warm_loop="$(figure read_loop_seconds "$warm")" \
    -v warm_imp="$(figure import_seconds "$warm")" \
    -v ent="$(figure import_entities "$warm")" \
    -v rec="$(figure import_record_bytes "$warm")" \
    -v large_blocks="$large_blocks" -v large="$large_figures" \
    -v huge_blocks="$huge_blocks" -v huge="$huge_figures" \
    -v tp="$(figure toolpath_seconds "$toolpath")" \
    -v rounds="$rounds" -v warm_rounds="$warm_rounds" '
# One line of a larger program: "RATIO MEDIAN MIN PEAK_KB" as larger() printed it.
function larger_line(count, figures, how, base_ratio,   f) {
  split(figures, f, " ")
  printf "  %s: %.3f s median, %.3f s min, peak %.1f MiB; %.2fx the bare loop, " \
         "%.2f of the ratio at %d (goal: within 10%%)\n", how, f[2], f[3], f[4] / 1024, f[1],
         f[1] / base_ratio, blocks
  return f[4]
}
BEGIN {
  mb = 1048576
  printf "program: %d blocks, %d lines, %.1f MiB (bench/out/program.nc), line numbers on\n",
         blocks, lines, bytes / mb
  printf "whole process, xphost --import FILE -q, each run after %g s idle (what a user meets):\n",
         idle
  printf "  %.3f s median, %.3f s min, CPU %.3f s; the bare loop after the same idle " \
         "%.3f s median\n", idle_imp, idle_imp_min, idle_cpu, idle_loop
  printf "  idle whole process / idle bare loop: %.2fx median of %d interleaved pairs, " \
         "%.2fx min (goal: at most 2.5x)\n", idle_ratio, idle_rounds, idle_ratio_min
  printf "whole process back to back: %.3f s median, %.3f s min,\n", imp, imp_min
  printf "  %.0f blocks/s, %d entities, %.1f MiB of records\n", blocks / imp, ent, rec / mb
  printf "bare loop, bench/bare_loop.c (fopen \"rt\", fgets, toupper): %.3f s median, " \
         "%.3f s min\n", loop, loop_min
  printf "whole process / bare loop, back to back: %.2fx median of %d interleaved pairs, " \
         "%.2fx min (goal: at most 2.3x)\n", ratio, rounds, ratio_min
  printf "peak memory: %.1f MiB, %.2fx the records (goal: at most 1.5x)\n",
         peak / 1024, peak * 1024 / rec
  printf "module alone (counting host, the plane geometry of the stand-in): %.3f s median; " \
         "%.2fx the bare loop, %.2fx min;\n", mod, mod_ratio, mod_ratio_min
  printf "  the same %d appends, record by record, as through the stand-in\n", ent
  printf "warm rounds in one process (import_bench, best of %d, each after the one before):\n",
         warm_rounds
  printf "  %.3f s, %.2fx its bare loop in process (%.3f s)\n", warm_imp, warm_imp / warm_loop,
         warm_loop
  split(large, rows, "\n")
  printf "%d blocks, whole process:\n", large_blocks
  larger_line(large_blocks, rows[2], "idle", idle_ratio)
  large_peak = larger_line(large_blocks, rows[1], "back to back", ratio)
  per_block = large_peak * 1024 / large_blocks
  printf "  %.0f bytes of peak memory a block: 4 GiB hold about %.1f million blocks\n",
         per_block, 4 * 1024 * mb / per_block / 1e6
  if (huge_blocks > 0) {
    split(huge, rows, "\n")
    printf "%d blocks, whole process:\n", huge_blocks
    larger_line(huge_blocks, rows[2], "idle", idle_ratio)
    larger_line(huge_blocks, rows[1], "back to back", ratio)
  }
  printf "gcode-toolpath: %.3f s; gcode-toolpath / whole import process: %.1fx " \
         "(goal: at least 10x)\n", tp, tp / imp
}'
