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

# Rules in words: two colour rules and a dot rule added in the dialog, the
# same record as options give from the same settings file, and the same
# drawing as a rules text gives.
cp "$examples/rules.reg" dialog_rules.reg
cp "$examples/rules.reg" words.reg
cat > rules.session <<'SESSION'
event 12
command ISOOPT
click 1013
click 1013
click 1013
set 1015 G81
set 1016
set 1017 G80
set 1018
set 1019
set 1020 3
click 1014
set 1015 T1
set 1016 M
set 1017 T3
set 1018
set 1019 M30
set 1020 5
click 1014
set 1024 T
set 1025 1
set 1026 6
set 1027
set 1028 0
set 1029 0
click 1
SESSION
"$xphost" --registry dialog_rules.reg rules.session > /dev/null
"$xphost" --import drill.nc --registry words.reg --color-rule G81..G80=green \
  --color-rule 't1+m..T3,,M30=blue' --dot-rule T@1=magenta --save-registry -q
printf '# drilling in green\ncolor G81..G80 = green\ncolor T1+M..T3,,M30 = 5  # tool 1\ndot T@1=6\n' \
  > rules.txt
if ! cmp dialog_rules.reg words.reg; then
  diff dialog_rules.reg words.reg
  echo "FAIL: the rule options stored another record than ISOOPT"
  exit 1
fi
"$xphost" --import drill.nc --registry dialog_rules.reg --out dialog_rules.txt -q
"$xphost" --import drill.nc --rules rules.txt --out text_rules.txt -q
if ! cmp dialog_rules.txt text_rules.txt || ! grep -q ' line color 3 ' text_rules.txt; then
  diff dialog_rules.txt text_rules.txt | head -n 20
  echo "FAIL: the rules text gave another drawing than the rules ISOOPT stored"
  exit 1
fi
echo "PASS rules in words store what ISOOPT stores"
