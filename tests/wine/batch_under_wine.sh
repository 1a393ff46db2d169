#!/usr/bin/env bash
# The Windows runner's batch and standard streams under wine, against the
# Linux host: several programs converted by children of their own, into the
# same files as the Linux host writes; a drawing written to standard output
# byte for byte as to a file; the JSON reports as the Linux host's;
# standard input refused where the runner can't import it.
#
#   batch_under_wine.sh WIN32_BIN XPHOST EXAMPLES_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"

readonly USAGE='usage: batch_under_wine.sh WIN32_BIN XPHOST EXAMPLES_DIR'
bin=$(realpath -m "${1:?$USAGE}")
xphost=$(realpath -m "${2:?$USAGE}")
examples=$(realpath -m "${3:?$USAGE}")
exe=$bin/xphost.exe
failed=0

check() {
  local name=$1
  shift
  if "$@"; then echo "PASS $name"; else echo "FAIL $name"; failed=1; fi
}

main() {
  wine_start "$exe" || return 1
  local dir=$wine_prefix_dir/batch
  mkdir -p "$dir"
  cp "$examples/drill.nc" "$examples/arcs.nc" "$dir/"
  cd "$dir" || return 1
  "$xphost" -q --import drill.nc arcs.nc --out-dir linux --format svg,txt
  wine "$exe" --import drill.nc arcs.nc --out-dir windows --format svg,txt -j 2 2>windows.said
  sed 's/^/  /' windows.said
  check "batch: every file as the Linux host writes it" diff -r linux windows
  check "batch: the totals" grep -q "2 programs: 2 converted" windows.said
  # The reports, the time and the folder aside, as the Linux host gives them.
  "$xphost" -q --import drill.nc arcs.nc --out-dir linux --format svg --json=linux.json
  wine "$exe" -q --import drill.nc arcs.nc --out-dir linux --format svg --json=windows.json
  check "batch: the JSON reports" diff <(sed 's/"seconds":[0-9.e-]*//' linux.json) \
    <(sed 's/"seconds":[0-9.e-]*//' windows.json)
  wine "$exe" -q --import drill.nc --out - --format svg >stdout.svg
  check "standard output: the bytes of the file" cmp linux/drill.svg stdout.svg
  wine "$exe" --import - --out piped.txt <drill.nc 2>piped.said
  check "standard input: refused, said why" grep -q "cannot read standard input" piped.said
  [ "$failed" -eq 0 ]
}

trap wine_stop EXIT
trap 'exit 143' TERM INT
main
