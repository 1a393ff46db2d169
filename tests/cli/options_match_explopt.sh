#!/usr/bin/env bash
# The converter's explode options store what EXPLOPT stores: the same
# settings chosen in the dialog and on the command line leave byte-identical
# settings files, and a drawing exploded with either is the same.
#
#   options_match_explopt.sh XPHOST
set -eu
xphost=$1
here=$(cd "$(dirname "$0")/.." && pwd)
examples=$here/../examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$examples/drill.nc" .
cp "$here/wine/curves.dxf" .

fail() { echo "FAIL: $*"; exit 1; }

# Each row: the dialog's clicks and fields, then the same as options.
check_row() {
  local name=$1 dialog=$2 options=$3
  printf 'event 12\ncommand EXPLOPT\n%b\nclick 1\n' "$dialog" > "$name.session"
  "$xphost" --registry "$name-dialog.reg" "$name.session" > /dev/null
  # shellcheck disable=SC2086
  "$xphost" --import drill.nc --registry "$name-options.reg" $options --save-registry -q
  cmp -s "$name-dialog.reg" "$name-options.reg" ||
    { diff "$name-dialog.reg" "$name-options.reg"; fail "$name: the options stored another record than EXPLOPT"; }
  "$xphost" --open curves.dxf --explode --registry "$name-dialog.reg" --out "$name-dialog.txt" -q
  # shellcheck disable=SC2086
  "$xphost" --open curves.dxf --explode $options --out "$name-options.txt" -q
  cmp -s "$name-dialog.txt" "$name-options.txt" ||
    fail "$name: the options exploded otherwise than the settings EXPLOPT stored"
  grep -q ' polyline ' "$name-options.txt" || fail "$name: nothing exploded"
}

check_row by_number 'choose 1030\nset 1033 25' '--segments 25'
check_row by_length_kept 'set 1032 0.5\ncheck 1034 off' '--segment-length 0.5 --keep-nodes'
check_row tolerance 'set 1035 0.125' '--node-tolerance 0.125'
# The default record is what a registry without one gives.
check_row defaults '' '--segment-length 0.2'

# The explode settings differ, and so do the drawings.
cmp -s by_number-options.txt by_length_kept-options.txt && fail "the settings changed nothing"
echo "PASS the explode options store what EXPLOPT stores, and explode alike"
