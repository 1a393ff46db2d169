#!/usr/bin/env bash
# The same drawings saved as SVG by the Windows runner under wine and by the
# Linux host: the same bytes. The drawings: every example program converted
# as it is, a generated program (arcs of every angle, some of whose ends
# come out nearly 0, down to the last bits of their sines) framed plain and
# at a size of its own, and a DXF drawing of curves, block references and
# turned texts opened by a session and saved.
#
#   svg_same_bytes.sh WIN32_BIN XPHOST GEN_PROGRAM EXAMPLES_DIR
#
# Prints PASS or FAIL (with the first lines that differ) for each drawing.
# Exit status 0 only when every drawing came out the same from both.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"

readonly USAGE='usage: svg_same_bytes.sh WIN32_BIN XPHOST GEN_PROGRAM EXAMPLES_DIR'
bin=$(realpath -m "${1:?$USAGE}")
xphost=$(realpath -m "${2:?$USAGE}")
gen_program=$(realpath -m "${3:?$USAGE}")
examples=$(realpath -m "${4:?$USAGE}")
exe=$bin/xphost.exe
failed=0 compared=0

# Runs both runners in folder DIR with the same arguments, each writing
# OUT, and compares the two files.
compare() {
  local name=$1 dir=$2 out=$3
  shift 3
  (cd "$dir" && "$xphost" "$@" >linux.said 2>&1) && mv "$dir/$out" "$dir/linux.svg" &&
    (cd "$dir" && wine "$exe" "$@" >windows.said 2>&1) && mv "$dir/$out" "$dir/windows.svg"
  local status=$?
  compared=$((compared + 1))
  if [ "$status" -ne 0 ]; then
    echo "FAIL $name: a runner did not save it:"
    cat "$dir/linux.said" "$dir/windows.said" 2>/dev/null | sed 's/^/  /' | head -n 20
    failed=$((failed + 1))
  elif cmp -s "$dir/linux.svg" "$dir/windows.svg"; then
    echo "PASS $name ($(wc -c <"$dir/linux.svg") bytes)"
  else
    echo "FAIL $name: the SVGs differ (< Linux, > Windows):"
    diff "$dir/linux.svg" "$dir/windows.svg" | head -n 10 | sed 's/^/  /'
    failed=$((failed + 1))
  fi
  rm -f "$dir/linux.svg" "$dir/windows.svg"
}

main() {
  local dir program
  for file in "$exe" "$bin/ncxp.dll"; do
    [ -f "$file" ] || { wine_fail "$file is missing: build the win32 preset first (make build)"; return 1; }
  done
  wine_start "$exe" || return 1
  dir=$wine_prefix_dir/drawings
  mkdir -p "$dir"
  for program in "$examples"/*.nc; do
    cp "$program" "$dir/"
    compare "$(basename "$program")" "$dir" picture.svg --import "$(basename "$program")" \
      --out picture.svg
  done
  "$gen_program" "$dir/generated.nc" 20000 >/dev/null || { wine_fail "gen_program failed"; return 1; }
  compare "generated, plain" "$dir" picture.svg --import generated.nc --plain --out picture.svg
  compare "generated, 800x300" "$dir" picture.svg --import generated.nc --size 800x300 \
    --out picture.svg
  cp "$here/curves.dxf" "$dir/"
  printf 'open curves.dxf\nsave picture.svg\n' >"$dir/curves.session"
  compare "curves.dxf opened" "$dir" picture.svg curves.session
  [ "$compared" -gt 0 ] || { wine_fail "no drawing compared"; return 1; }
  echo "svg: $((compared - failed)) of $compared the same"
  [ "$failed" -eq 0 ]
}

trap wine_stop EXIT
trap 'exit 143' TERM INT
main
