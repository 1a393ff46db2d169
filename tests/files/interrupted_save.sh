#!/usr/bin/env bash
# A save killed while it writes leaves the user's file as it was: the
# converter imports a generated program of 200,000 blocks and writes its
# DXF drawing (about 80 MB) over an older one; once the new drawing is on
# its way (its temporary file beside the target, or the target itself when
# written in place, has grown past 1 MB) the process is stopped, then
# killed with SIGKILL. The older drawing must be there byte for byte. A run
# that finished before it could be stopped proves nothing and is tried
# again.
#
#   interrupted_save.sh XPHOST GEN_PROGRAM
set -u
xphost=$1
gen_program=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

"$gen_program" program.nc 200000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
printf '  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n' >drawing.dxf
cp drawing.dxf before.dxf

# The file the new drawing goes to once it holds more than 1 MB, or nothing
# when the run ends first.
growing_file() {
  local file
  while kill -0 "$pid" 2>/dev/null; do
    for file in .drawing.dxf.* drawing.dxf; do
      [ -f "$file" ] && [ "$(stat -c %s "$file")" -gt 1000000 ] && { echo "$file"; return; }
    done
    sleep 0.01
  done
}

for attempt in 1 2 3; do
  "$xphost" --import program.nc --out drawing.dxf >/dev/null 2>&1 &
  pid=$!
  temp=$(growing_file)
  kill -STOP "$pid" 2>/dev/null
  if [ -n "$temp" ] && [ -f "$temp" ]; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=
    if cmp -s drawing.dxf before.dxf; then
      echo "PASS the older drawing is intact after SIGKILL during the save (attempt $attempt)"
      exit 0
    fi
    echo "FAIL the older drawing changed: $(stat -c %s drawing.dxf) bytes now"
    exit 1
  fi
  # The save was over before the stop: the new drawing must be whole.
  kill -CONT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  pid=
  [ "$status" -eq 0 ] && tail -n 1 drawing.dxf | grep -qx EOF ||
    { echo "FAIL the run ended with status $status and no whole drawing"; exit 1; }
  cp before.dxf drawing.dxf
  echo "the save ended before it could be stopped (attempt $attempt); again"
done
echo "FAIL every save ended before it could be stopped"
exit 1
