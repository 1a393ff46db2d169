# A virtual X server for wine's windows, sourced by the wine harness and the
# real-dialog scripts. xvfb_start DIR SIZE starts Xvfb on a display number
# it picks itself (-displayfd), so that it never meets another X server,
# and exports DISPLAY; on failure it prints Xvfb's own words, indented, and
# returns 1. xvfb_stop ends it.

xvfb_pid=

xvfb_start() {
  local dir=$1 size=$2
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local tries
  for tries in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    sed 's/^/  /' "$dir/xvfb.log"
    return 1
  fi
  export DISPLAY=":$(head -n 1 "$dir/display")"
}

xvfb_stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_pid=
}
