#!/usr/bin/env bash
# What signals, a killed save and runs at the same time do with the user's
# files, row by row: each row acts in a fresh folder holding the user's
# files (an older drawing, a registry file, programs and sessions), then
# checks the exit status, what was said and what became of the files, and
# that the folder holds exactly the names it should: no temporary file or
# lock file is left behind.
#
#   run_signals.sh XPHOST GEN_PROGRAM
#
# A row is NAME|ACT|STATUS|CHECK|CHECK... where ACT is one of
#   signal:SIG   a save of a large drawing gets SIG once it is on its way
#   stale        a save is killed (SIGKILL) on its way, then a small one
#                of the same drawing runs beside a look-alike file of the
#                user's and a temporary file that a live process holds
#   pipe         a long transcript is piped to `head -n 1`
#   writers      20 runs write one drawing at once (STATUS: each run's)
#   registry     two runs change one registry file at once, 5 times
#                (STATUS: each run's)
# and the checks are those of rows.sh.
set -u
xphost=$1
gen_program=$2
. "$(dirname "$0")/rows.sh"

rows=(
  "SIGINT during a save|signal:INT|130|kept:drawing.dxf"
  "SIGTERM during a save|signal:TERM|143|kept:drawing.dxf"
  "SIGHUP during a save|signal:HUP|129|kept:drawing.dxf"
  "stale temporary file removed by the next save|stale|0|err:xphost: removed 1 stale temporary file of drawing.dxf|new:drawing.dxf|eof:drawing.dxf|extra:.drawing.dxf.backup,.drawing.dxf.xphost-Held01"
  "transcript piped to head, the work done|pipe|0|out:registered ISO|new:drawing.dxf|new:user.reg|has:user.reg:\"ExplOpt\"=hex:19,"
  "20 writers of one drawing|writers|0|new:drawing.dxf|eof:drawing.dxf"
  "two runs on one registry keep both changes|registry|0|has:user.reg:\"ExplOpt\"=hex:19,|has:user.reg:\"Options\"=hex:01,00,00,00,03,00,00,00,07,"
)

fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Background runs get SIGINT as a foreground one would (a shell without job
# control starts them with it ignored), each in a process group of its own.
set -m

# What the user has before each run.
before=$work/before
mkdir -p "$before"
"$gen_program" "$before/program.nc" 200000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
"$gen_program" "$before/mid.nc" 5000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
printf 'G0 X0 Y0\nG1 X10 Y10\n' >"$before/small.nc"
printf '  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n' >"$before/drawing.dxf"
{
  for i in $(seq 1 50000); do echo "add line $i 0 $((i * 7 % 50)) 10"; done
  printf 'event 12\ncommand EXPLOPT\nchoose 1030\nset 1033 25\nclick 1\n'
} >"$before/many.session"
printf 'event 12\ncommand EXPLOPT\nchoose 1030\nset 1033 25\nclick 1\n' >"$before/change.session"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Sketchra\\XP\\Varnik\\Pelto32 (Drafton)]\r\n'
  printf '"ExplOpt"=hex:0a,00,00,00,01,00,00,00,01,00,00,00,cd,cc,4c,3e,cd,cc,4c,3d\r\n\r\n'
} >"$before/user.reg"
names_before=$(ls -A "$before")

# Waits until the temporary file of drawing.dxf has grown past 1 MB while
# process $1 runs: false when the run ended first.
save_on_its_way() {
  local file
  while kill -0 "$1" 2>/dev/null; do
    for file in .drawing.dxf.*; do
      [ -f "$file" ] && [ "$(stat -c %s "$file")" -gt 1000000 ] && return 0
    done
    sleep 0.01
  done
  return 1
}

# The large save, sent signal $1 on its way (tried again where the run
# ended first); its status.
interrupt() {
  local pid attempt
  for attempt in 1 2 3; do
    cp "$before/drawing.dxf" drawing.dxf
    "$xphost" --import program.nc --out drawing.dxf 2>>"$work/stderr" &
    pid=$!
    if save_on_its_way "$pid"; then
      kill -"$1" "$pid"
      wait "$pid"
      return
    fi
    wait "$pid"
  done
  echo "every save ended before it could be interrupted" >>"$work/stderr"
  return 99
}

# The worst status of the runs waited for.
wait_all() {
  local worst=0 pid status
  for pid in "$@"; do
    wait "$pid"
    status=$?
    [ "$status" -gt "$worst" ] && worst=$status
  done
  return "$worst"
}

act() {
  local pids_now=() status round holder
  case "$1" in
    signal:*) interrupt "${1#signal:}" ;;
    stale)
      printf 'the user'"'"'s own\n' >.drawing.dxf.backup
      flock .drawing.dxf.xphost-Held01 sleep 60 &
      holder=$!
      interrupt KILL
      [ $? -eq 137 ] || return 98
      ls -A | grep -q '^\.drawing\.dxf\.xphost-' || return 97
      "$xphost" --import small.nc --out drawing.dxf
      status=$?
      kill -- -"$holder"  # flock and its sleep, which holds the lock too
      wait "$holder" 2>/dev/null
      return "$status"
      ;;
    pipe)
      "$xphost" --registry user.reg --out drawing.dxf many.session | head -n 1
      return "${PIPESTATUS[0]}"
      ;;
    writers)
      for _ in $(seq 1 20); do
        "$xphost" -q --import mid.nc --out drawing.dxf &
        pids_now+=($!)
      done
      wait_all "${pids_now[@]}"
      ;;
    registry)
      for round in 1 2 3 4 5; do
        cp "$before/user.reg" user.reg
        "$xphost" --registry user.reg change.session >/dev/null &
        pids_now=($!)
        "$xphost" -q --import small.nc --registry user.reg --save-registry --divisor 7 &
        pids_now+=($!)
        wait_all "${pids_now[@]}" || return
        grep -q '"ExplOpt"=hex:19,' user.reg && grep -q '"Options"=' user.reg || return 96
      done
      ;;
  esac
}

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} what=${fields[1]} want=${fields[2]}
  dir=$work/run
  rm -rf "$dir"
  cp -a "$before" "$dir"
  : >"$work/stderr"
  # In this shell, not a subshell: only here do background runs get their
  # own process group and SIGINT as a foreground run would.
  cd "$dir" || exit 1
  act "$what" >"$work/stdout" 2>>"$work/stderr"
  status=$?
  cd "$work" || exit 1
  problems=()
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  names_want=$names_before
  for c in "${fields[@]:3}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
    case "$c" in
      extra:*) names_want=$(printf '%s\n%s\n' "$names_before" "${c#extra:}" | tr ',' '\n') ;;
    esac
  done
  problem=$(names_problem "$dir" "$names_want")
  [ -z "$problem" ] || problems+=("$problem")
  report "$name" " ($what)" "${problems[@]}"
done
exit $fail
