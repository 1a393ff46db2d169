#!/usr/bin/env bash
# What the host does with inputs that are no plain file, row by row: a
# program past 2 GiB, devices given as a program, a DXF drawing, a session,
# a registry or a rules file, or through the file dialog or typed at ISOM;
# pipes and FIFOs.
# Each row runs `xphost ARGS` in a fresh folder holding the user's files
# (an older drawing, a program, links to /dev/zero and /dev/urandom, a
# FIFO), optionally fed through a pipe or a FIFO, then checks the exit
# status, what was said and what became of the files. After every row the
# folder holds the names it held before.
#
#   run_reads.sh XPHOST
#
# A row is NAME|STATUS|FEED|ARGS|CHECK|CHECK... where FEED is empty or
#   pipe:FILE   standard input is a pipe that FILE is written into
#   stdin:FILE  standard input is FILE itself
#   fifo:FILE   FILE is written into the folder's FIFO `fifo` while xphost runs
# and the checks are those of rows.sh.
set -u
xphost=$1
. "$(dirname "$0")/rows.sh"

too_small="not in range 2.2250738585072014e-308 to 1.7976931348623157e+308"
rows=(
  "a program past 2 GiB|0||--import big.nc --out out.txt|err:big.nc: 2 lines read, 4 entities (2 lines, 2 texts)|same:out.txt:before/small.txt"
  "/dev/zero as the program|1||--import zero.nc --out keep.txt|err:xphost: cannot read zero.nc: it is a device|kept:keep.txt"
  "/dev/urandom as the program|1||--import random.nc --out keep.txt|err:xphost: cannot read random.nc: it is a device|kept:keep.txt"
  "/dev/zero as a DXF drawing|1||--out keep.txt open_zero.session|out:error: line 1: cannot read zero.dxf: it is a device|kept:keep.txt"
  "/dev/zero as a session|1||zero.session|err:xphost: cannot read session zero.session: it is a device"
  "/dev/zero as standard input|1|stdin:/dev/zero|-|err:xphost: cannot read session -: it is a device"
  "/dev/zero as the registry|1||--registry zero.reg empty.session|err:xphost: registry file zero.reg, cannot be read: it is a device"
  "/dev/zero as the rules|1||--import program.nc --rules zero.reg --out keep.txt|err:cannot read zero.reg: it is a device|kept:keep.txt"
  "/dev/zero from the file dialog|0||--out out.txt iso_zero.session|out:file \"Import ISO file\" -> refused (it is a device)|out:done ISO"
  "/dev/zero typed at ISOM|0||--out out.txt isom_zero.session|out:type refused (it is a device)|out:done ISOM"
  "a program from a FIFO|0|fifo:program.nc|--import fifo --out out.txt|err:fifo: 3 lines read, 6 entities (3 lines, 3 texts)|same:out.txt:before/program.txt"
  "a program from a pipe|0|pipe:long.nc|--import /dev/stdin|err:/dev/stdin: 2 lines read (4 as the import numbers them: it reads a line of more than 249 characters in pieces), 4 entities (2 lines, 2 texts)"
  "a session from a FIFO|0|fifo:lines.session|--out out.txt fifo|out:> add line 0 0 10 10|out:> add line 10 10 20 0"
  "a tolerance below the smallest|2||--chord-tolerance 5e-324 empty.session|err:Value 5e-324 $too_small (xphost"
)

fail=0
work=$(mktemp -d)
feeder=
trap '[ -n "$feeder" ] && kill "$feeder" 2>/dev/null; rm -rf "$work"' EXIT

# What the user has before each run. The program past 2 GiB is a sparse
# file outside the folder: two blocks and a Ctrl-Z, which ends the program
# as the import reads it, then nothing up to 2 GiB and 10 bytes.
before=$work/before
mkdir -p "$before"
printf 'G0 X0 Y0\nG1 X10 Y10\n\x1a' >"$work/big.nc"
truncate -s $((2 * 1024 * 1024 * 1024 + 10)) "$work/big.nc"
ln -s ../big.nc "$before/big.nc"
printf 'G0 X0 Y0\nG1 X10 Y10\n\x1a' >"$before/small.nc"
printf 'G0 X0 Y0\nG1 X10 Y10\nG1 X20 Y0\n' >"$before/program.nc"
# A line of 600 characters, which the import reads in three pieces.
{ printf 'G1 X1 Y1'; printf ' %.0s' $(seq 1 592); printf '\nG1 X2 Y2\n'; } >"$before/long.nc"
printf 'add line 0 0 10 10\nadd line 10 10 20 0\n' >"$before/lines.session"
printf 'open zero.dxf\n' >"$before/open_zero.session"
printf 'event 12\nfile zero.nc\ncommand ISO\n' >"$before/iso_zero.session"
printf 'event 12\ncommand ISOM\ntype zero.nc\n' >"$before/isom_zero.session"
printf '# nothing\n' >"$before/empty.session"
for name in keep.txt out.txt; do printf 'an older drawing\n' >"$before/$name"; done
for name in zero.nc zero.dxf zero.session zero.reg; do ln -s /dev/zero "$before/$name"; done
ln -s /dev/urandom "$before/random.nc"
mkfifo "$before/fifo"
# The drawings the programs make, as plain files make them.
xphost=$(realpath "$xphost")
for program in small program; do
  (cd "$before" && "$xphost" --import $program.nc --out $program.txt 2>/dev/null) || {
    echo "FAIL $program.nc does not convert"
    exit 1
  }
done
names_before=$(ls -A "$before")

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want=${fields[1]} feed=${fields[2]} args=${fields[3]}
  dir=$work/run
  rm -rf "$dir"
  cp -a "$before" "$dir"
  read -r -a argv <<<"$args"
  case "$feed" in
    fifo:*)
      cat "$dir/${feed#fifo:}" >"$dir/fifo" &
      feeder=$!
      ;;
  esac
  (
    cd "$dir" || exit 99
    case "$feed" in
      pipe:*) cat "${feed#pipe:}" | "$xphost" "${argv[@]}" ;;
      stdin:*) exec "$xphost" "${argv[@]}" <"${feed#stdin:}" ;;
      *) exec "$xphost" "${argv[@]}" ;;
    esac
  ) >"$work/stdout" 2>"$work/stderr"
  status=$?
  problems=()
  if [ -n "$feeder" ]; then
    # A writer still waiting: xphost never read the FIFO.
    kill "$feeder" 2>/dev/null && problems+=("the FIFO was not read")
    wait "$feeder" 2>/dev/null
    feeder=
  fi
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  for c in "${fields[@]:4}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
  done
  problem=$(names_problem "$dir" "$names_before")
  [ -z "$problem" ] || problems+=("$problem")
  report "$name" ": xphost $args" "${problems[@]}"
done
exit $fail
