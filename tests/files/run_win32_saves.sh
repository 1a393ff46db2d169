#!/usr/bin/env bash
# What the Windows runner (under wine) does with the temporary files that
# saves leave behind, row by row: each row acts in a fresh folder holding
# the user's files (an older drawing, a look-alike file of the user's,
# programs), then checks the exit status, what was said and what became of
# the files, and the names the folder holds. A save holds its temporary
# file open without sharing its deletion, marked to be deleted as it
# closes: a process ended while it wrote leaves nothing, and a file that
# a crash of the machine left (one no process holds) is removed by the
# next save of the same drawing.
#
#   run_win32_saves.sh WIN32_BIN GEN_PROGRAM
#
# A row is NAME|ACT|STATUS|CHECK|CHECK... where ACT is one of
#   stale   a temporary file of drawing.dxf that no process holds is in
#           the folder when a save of drawing.dxf runs
#   live    a save of drawing.dxf runs while another is on its way
#   signal:SIG  a save of drawing.dxf gets SIG once its temporary file is
#           there (wine makes SIGINT the console's Ctrl-C; SIGKILL ends the
#           process from outside, as the task manager does)
# and the checks are those of rows.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../wine/wine_env.sh"
. "$here/rows.sh"
exe=$(realpath -m "${1:?usage: run_win32_saves.sh WIN32_BIN GEN_PROGRAM}")/xphost.exe
gen_program=$(realpath -m "${2:?usage: run_win32_saves.sh WIN32_BIN GEN_PROGRAM}")

rows=(
  "stale temporary file removed by the next save|stale|0|err:xphost: removed 1 stale temporary file of drawing.dxf|new:drawing.dxf|eof:drawing.dxf"
  "a live save's temporary file kept|live|0|new:drawing.dxf|eof:drawing.dxf|has:big.said:drawing.dxf written"
  "Ctrl-C during a save, its temporary file removed|signal:INT|58|kept:drawing.dxf"
  "ended from outside during a save, its temporary file removed|signal:KILL|137|kept:drawing.dxf"
)

fail=0
work=$(mktemp -d)
trap 'wine_stop; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT
# Background runs get SIGINT as a foreground one would (a shell without job
# control starts them with it ignored).
set -m
wine_start "$exe" || { echo "FAIL: wine does not start"; exit 1; }

before=$work/before
mkdir -p "$before"
"$gen_program" "$before/big.nc" 300000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
printf 'G0 X0 Y0\nG1 X10 Y10\n' >"$before/small.nc"
printf '  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n' >"$before/drawing.dxf"
printf 'the user'"'"'s own\n' >"$before/.drawing.dxf.backup"
names_before=$(ls -A "$before")

# Waits until the save of drawing.dxf that process $1 runs has its
# temporary file; false if the process ended first.
wait_for_temporary() {
  until ls -A | grep -q '^\.drawing\.dxf\.xphost-'; do
    kill -0 "$1" 2>/dev/null || { echo "the large save ended first"; return 1; }
    sleep 0.02
  done
}

act() {
  local pid
  case "$1" in
    signal:*)
      wine "$exe" --import big.nc --out drawing.dxf >/dev/null 2>&1 &
      pid=$!
      wait_for_temporary "$pid" || return 99
      kill -"${1#signal:}" "$pid"
      wait "$pid"
      ;;
    stale)
      printf 'left by a killed save\n' >.drawing.dxf.xphost-Ab12Cd
      wine "$exe" --import small.nc --out drawing.dxf
      ;;
    live)
      wine "$exe" --import big.nc --out drawing.dxf >big.said 2>&1 &
      pid=$!
      wait_for_temporary "$pid" || return 99
      wine "$exe" --import small.nc --out drawing.dxf || return
      wait "$pid"
      ;;
  esac
}

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} what=${fields[1]} want=${fields[2]}
  dir=$work/run
  rm -rf "$dir"
  cp -a "$before" "$dir"
  (cd "$dir" && act "$what") >"$work/stdout" 2>"$work/stderr"
  status=$?
  problems=()
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  names_want=$names_before
  for c in "${fields[@]:3}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
  done
  [ "$what" = live ] && names_want=$(printf '%s\nbig.said\n' "$names_before")
  problem=$(names_problem "$dir" "$names_want")
  [ -z "$problem" ] || problems+=("$problem")
  report "$name" " ($what)" "${problems[@]}"
done
exit $fail
