#!/usr/bin/env bash
# The converter's import options store what ISOOPT stores: the same options
# set in the dialog and on the command line leave byte-identical settings
# files, and the drawings imported with either (or with --rules taking the
# rules from the file) are the same.
#
#   options_match_isoopt.sh XPHOST
set -eu
xphost=$1
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$examples/drill.nc" .
cp "$examples/rules.reg" dialog.reg
cp "$examples/rules.reg" options.reg

# Line numbers off, I and J absolute, divisor 1, in the dialog, and OK.
cat > isoopt.session <<'SESSION'
event 12
command ISOOPT
check 1008 off
check 1007 off
set 1009 1
click 1
SESSION
"$xphost" --registry dialog.reg isoopt.session > /dev/null
"$xphost" --import drill.nc --registry options.reg --no-line-numbers --ij absolute --divisor 1 \
  --save-registry -q
if ! cmp dialog.reg options.reg; then
  diff dialog.reg options.reg
  echo "FAIL: the options stored another record than ISOOPT"
  exit 1
fi

"$xphost" --import drill.nc --registry dialog.reg --out dialog.txt -q
"$xphost" --import drill.nc --rules "$examples/rules.reg" --no-line-numbers --ij absolute \
  --divisor 1 --out options.txt -q
if ! cmp dialog.txt options.txt; then
  diff dialog.txt options.txt | head -n 20
  echo "FAIL: the options gave another drawing than the settings ISOOPT stored"
  exit 1
fi
if ! grep -q ' circle ' options.txt; then
  echo "FAIL: the drawing has none of the rules' dots"
  exit 1
fi
echo "PASS the options store what ISOOPT stores, and give the same drawing"
