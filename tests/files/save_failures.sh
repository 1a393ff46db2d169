#!/usr/bin/env bash
# A save that runs short of memory or threads, row by row: each row runs
# `xphost ARGS` in a fresh folder holding an older drawing of every format,
# optionally under an address space limit or with no thread to be had,
# then checks the exit status, what was said and what became of the files.
# After every row the folder holds the names it held before: no temporary
# file is left behind. Then every format is saved under a range of limits:
# each save is the one written without a limit, or fails cleanly.
#
#   save_failures.sh XPHOST GEN_PROGRAM
#
# With XP_SKIP_MEMORY_LIMIT set (to the reason), the rows with a limit and
# the range are skipped, saying so.
#
# A row is NAME|STATUS|LIMIT|THREADS|ARGS|CHECK|CHECK... where LIMIT is an
# address space limit in MiB above the smallest one the import of big.nc
# fits in (empty: none), THREADS is `none` for a run that is given no
# thread (XP_FAIL_THREADS), and the checks are those of rows.sh
# (threaded/FILE is FILE as a session with threads saves it, threaded_out/FILE
# as --out does: an SVG saved by --out titles its elements with their
# blocks, one saved by a session has none).
set -u
xphost=${1:?usage: save_failures.sh XPHOST GEN_PROGRAM}
gen_program=${2:?usage: save_failures.sh XPHOST GEN_PROGRAM}
xphost=$(realpath "$xphost")
. "$(dirname "$0")/rows.sh"

readonly kNoMemory='Cannot allocate memory'
rows=(
  "png surface beyond the limit|1|+8||--transcript --import big.nc --size 8000x8000 --out keep.png|err:xphost: cannot write keep.png: $kNoMemory|out:done ISO|kept:keep.png"
  "save line, png surface beyond the limit|1|+8||--transcript --import big.nc --size 8000x8000 save_png.session|out:done ISO|out:error: line 1: cannot write keep.png: $kNoMemory|kept:keep.png"
  "dxf without threads|0||none|--import mid.nc --out keep.dxf|same:keep.dxf:threaded_out/keep.dxf"
  "png without threads|0||none|--import mid.nc --out keep.png|same:keep.png:threaded_out/keep.png"
  "svg without threads|0||none|--import mid.nc --out keep.svg|same:keep.svg:threaded_out/keep.svg"
  "txt without threads|0||none|--import mid.nc --out keep.txt|same:keep.txt:threaded_out/keep.txt"
  "save lines without threads|0||none|--transcript --import mid.nc save_all.session|out:> save keep.txt|same:keep.dxf:threaded/keep.dxf|same:keep.png:threaded/keep.png|same:keep.svg:threaded/keep.svg|same:keep.txt:threaded/keep.txt"
)

fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the kernel runs no i386 code, qemu-i386 runs it, and the guest's
# address space is what limits it (see limits/out_of_memory.sh).
emulated=0
sh "$(dirname "$0")/../../tools/i386_emulated.sh" && emulated=1

# Runs xphost in the folder given, with the limit in MiB (empty: none) and
# the rest of the arguments; into $work/stdout and $work/stderr.
run() {
  local dir=$1 mib=$2 threads=$3
  shift 3
  (
    cd "$dir" || exit 99
    [ "$threads" = none ] && export XP_FAIL_THREADS=1
    if [ -z "$mib" ]; then
      exec "$xphost" -q "$@"
    elif [ "$emulated" -eq 1 ]; then
      QEMU_RESERVED_VA=$((mib << 20)) exec "$xphost" -q "$@"
    else
      ulimit -v $((mib * 1024)) && exec "$xphost" -q "$@"
    fi
  ) >"$work/stdout" 2>"$work/stderr"
}

# What the user has before each run: 300,000 blocks (50 MB of drawing) for
# the limits, 30,000 for the saves without threads (a DXF of many chunks, a
# PNG of many bands, more than one buffer of every file).
before=$work/before
mkdir -p "$before"
"$gen_program" "$before/big.nc" 300000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
"$gen_program" "$before/mid.nc" 30000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
printf 'save keep.png\n' >"$before/save_png.session"
: >"$before/save_all.session"
for ext in txt dxf svg png; do
  printf 'an older drawing\n' >"$before/keep.$ext"
  printf 'save keep.%s\n' "$ext" >>"$before/save_all.session"
done
names_before=$(ls -A "$before")

# The saves as written with threads, to compare with those written without.
threaded=$work/threaded
cp -a "$before" "$threaded"
run "$threaded" "" "" --import mid.nc save_all.session ||
  { echo "FAIL: the threaded saves"; cat "$work/stderr"; exit 1; }
threaded_out=$work/threaded_out
cp -a "$before" "$threaded_out"
for ext in txt dxf svg png; do
  run "$threaded_out" "" "" --import mid.nc --out "keep.$ext" ||
    { echo "FAIL: the threaded save of keep.$ext"; cat "$work/stderr"; exit 1; }
done

# The smallest limit, in steps of 4 MiB, that the import fits in.
smallest=
if [ -z "${XP_SKIP_MEMORY_LIMIT:-}" ]; then
  for mib in $(seq 40 4 400); do
    run "$before" "$mib" "" --import big.nc && smallest=$mib && break
  done
  [ -n "$smallest" ] || { echo "FAIL: the import fits in no limit up to 400 MiB"; exit 1; }
fi

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want=${fields[1]} limit=${fields[2]} threads=${fields[3]} args=${fields[4]}
  if [ -n "$limit" ] && [ -n "${XP_SKIP_MEMORY_LIMIT:-}" ]; then
    echo "SKIP $name: $XP_SKIP_MEMORY_LIMIT"
    continue
  fi
  mib=
  [ -n "$limit" ] && mib=$((smallest + ${limit#+}))
  dir=$work/run
  rm -rf "$dir"
  cp -a "$before" "$dir"
  read -r -a argv <<<"$args"
  run "$dir" "$mib" "$threads" "${argv[@]}"
  status=$?
  problems=()
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  for c in "${fields[@]:5}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
  done
  problem=$(names_problem "$dir" "$names_before")
  [ -z "$problem" ] || problems+=("$problem")
  report "$name" "" "${problems[@]}"
done

# Every format but the PNG under limits from the smallest up: the import
# fits, the save's buffers and threads may not. Each save is the one
# written without a limit (its threads, where none could be had, left their
# work to the caller), or ends with its error: exit 1, the transcript said
# up to it, the older drawing kept, no temporary file. The PNG's fonts are
# left out: fontconfig, short of memory for its configuration, falls back
# to other fonts without a word, or crashes.
if [ -n "${XP_SKIP_MEMORY_LIMIT:-}" ]; then
  echo "SKIP saves under limits: $XP_SKIP_MEMORY_LIMIT"
  exit $fail
fi
unlimited=$work/unlimited
cp -a "$before" "$unlimited"
for ext in txt dxf svg; do
  run "$unlimited" "" "" --import big.nc --out "keep.$ext" ||
    { echo "FAIL: the unlimited save of keep.$ext"; exit 1; }
done
for ext in txt dxf svg; do
  for mib in $(seq "$smallest" 8 $((smallest + 48))); do
    dir=$work/run
    rm -rf "$dir"
    cp -a "$before" "$dir"
    run "$dir" "$mib" "" --transcript --import big.nc --out "keep.$ext"
    status=$?
    problems=()
    if [ "$status" -eq 0 ] && grep -qF "no memory for the block of each entity" "$work/stderr"; then
      # Saved without the blocks of its entities, as said: the picture
      # without their titles is the one written without a limit.
      perl -0pe 's#><title>.*?</title></(line|path|circle|polyline)>#/>#gs; s#<title>.*?</title>##gs' \
        "$unlimited/keep.$ext" | cmp -s - "$dir/keep.$ext" ||
        problems+=("saved without the blocks, but not as without a limit")
    elif [ "$status" -eq 0 ]; then
      cmp -s "$dir/keep.$ext" "$unlimited/keep.$ext" || problems+=("saved, but not as without a limit")
    elif [ "$status" -eq 1 ]; then
      grep -qF "xphost: cannot write keep.$ext: " "$work/stderr" || problems+=("no save error said")
      cmp -s "$dir/keep.$ext" "$before/keep.$ext" || problems+=("the older drawing was written over")
    else
      problems+=("exit status $status")
    fi
    grep -qF "done ISO" "$work/stdout" || problems+=("the transcript was lost")
    [ "$(ls -A "$dir")" = "$names_before" ] || problems+=("a temporary file was left")
    report "keep.$ext at $mib MiB (exit $status)" "" "${problems[@]}"
  done
done
exit $fail
