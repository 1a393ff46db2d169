#!/usr/bin/env bash
# The converter's command line, row by row: each row runs `xphost ARGS` in a
# fresh folder holding the fixtures and an existing output of the user's,
# then checks the exit status, what was said on each stream and what became
# of the files.
#
#   run_cli.sh XPHOST
#
# A row is NAME|STATUS|ARGS|CHECK|CHECK... ARGS that start with <FILE take
# standard input from FILE. The checks:
#   err:TEXT   standard error holds TEXT     noerr:TEXT  it doesn't
#   out:TEXT   standard output holds TEXT    noout       standard output is empty
#   quiet      standard error is empty
#   errline:N:TEXT  line N of standard error holds TEXT
#   kept:FILE  FILE is byte for byte as before the run
#   new:FILE   FILE was written (it didn't exist, or it changed)
#   absent:FILE
#   count:FILE:REGEX:N  N lines of FILE match REGEX
set -u
xphost=$1
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples

rows=(
  "missing input|1|--import missing.nc --out keep.png|err:xphost: cannot open missing.nc: No such file or directory|noerr:lines read|kept:keep.png|noout"
  "folder as input|1|--import folder --out keep.png|err:xphost: cannot open folder: Is a directory|kept:keep.png"
  "empty program|0|--import empty.nc --out keep.txt|err:empty.nc: an empty program, no blocks, nothing drawn; keep.txt written|new:keep.txt"
  "summary|0|--import drill.nc --out out.png|err:drill.nc: read as an NGC program (drilling cycles from line 20); --dialect module draws it as ISO does in the CAD host|err:drill.nc: 39 lines read, 60 entities (20 lines, 4 arcs, 24 texts, 12 points); out.png written|new:out.png|noout"
  "summary of the module's reading|0|--import drill.nc --dialect module --out out.png|err:drill.nc: read as ISO reads it in the CAD host (--dialect module)|err:drill.nc: 39 lines read, 48 entities (20 lines, 4 arcs, 24 texts); out.png written|new:out.png|noout"
  "stop at a bad line|3|--import bad.nc --dialect module --stop-on-error --out keep.txt|err:bad.nc: the import stopped at the bad line 2 (--stop-on-error); what was read before it is in keep.txt|err:bad.nc: 2 lines read|new:keep.txt"
  "stop said even when quiet|3|--import bad.nc --dialect module --stop-on-error -q|err:stopped at the bad line 2|noerr:lines read"
  "bad lines read on|0|--import bad.nc --dialect module --out out.txt|err:bad.nc: 3 error questions answered yes, read on (line 2)|err:warning \"Error: Expected a number\" 2 times|noout|count:out.txt:^#:6"
  "questions and warnings by line|0|--import warned.nc --dialect module --divisor 1|err:warned.nc: 6 lines read|err:warned.nc: 2 error questions answered yes, read on (lines 3, 5)|err:warned.nc: warning \"Radius too small\" 3 times (lines 2, 4, 6)"
  "warnings before the stop|3|--import warned.nc --dialect module --divisor 1 --stop-on-error|err:stopped at the bad line 3 (--stop-on-error)|err:warned.nc: 3 lines read|err:warning \"Radius too small\" 1 time (line 2)|noerr:error questions"
  "a long line counts once, its pieces beside it|0|--import long.nc|err:long.nc: 1 line read (3 as the import numbers them: it reads a line of more than 249 characters in pieces), 6 entities (3 lines, 3 texts)"
  "CR LF one line end, Ctrl-Z the end|0|--import endings.nc|err:endings.nc: 3 lines read, 6 entities"
  "session that can't be read|1|missing.session|err:xphost: cannot read session missing.session: No such file or directory|noout"
  "converter's session that can't be read|1|--import drill.nc --out keep.png missing.session|err:xphost: cannot read session missing.session: No such file or directory|noerr:lines read|kept:keep.png"
  "unknown ending|2|--import drill.nc --out x.pdf|err:--out: unknown file type|noerr:lines read|absent:x.pdf"
  "no such output folder|1|--import drill.nc --out nowhere/x.dxf|err:xphost: cannot write nowhere/x.dxf: No such file or directory|noerr:lines read|noout"
  "help|0|--help|out:--divisor N|out:--text-height H|out:--stop-on-error|quiet"
  "short help|0|-h|out:--import FILE.nc|quiet"
  "version|0|--version|out:(the ncxp module's commands, version 2.01b)|quiet"
  "no arguments|2||err:Usage: xphost --import FILE.nc"
  "unknown option|2|--import drill.nc --frobnicate|err:--frobnicate|noerr:lines read"
  "divisor not a number|2|--import drill.nc --divisor x|err:--divisor|noerr:lines read"
  "divisor below 1|2|--import drill.nc --divisor 0|err:--divisor"
  "ij of another kind|2|--import drill.nc --ij sideways|err:--ij"
  "dialect of another kind|2|--import drill.nc --dialect iso|err:--dialect|noerr:lines read"
  "dialect without import|2|--dialect ngc session.txt|err:--dialect goes with --import"
  "import option without import|2|--divisor 1 session.txt|err:--divisor goes with --import"
  "program given as a session|2|drill.nc|err:drill.nc looks like an NC program|err:xphost --import drill.nc"
  "registry only read|0|--import drill.nc --registry rules.reg --divisor 1 -q|kept:rules.reg|quiet"
  "registry saved when asked|0|--import drill.nc --registry rules.reg --divisor 1 --save-registry -q|new:rules.reg"
  "registry not saved after a stop|3|--import bad.nc --dialect module --registry rules.reg --divisor 1 --save-registry --stop-on-error -q|kept:rules.reg"
  "missing rules file|1|--import drill.nc --rules none.reg --out keep.png|err:cannot read none.reg: No such file or directory|kept:keep.png"
  "rules from another file|0|--import drill.nc --rules rules.reg --out out.txt -q|count:out.txt: circle :3"
  "no line numbers|0|--import drill.nc --no-line-numbers --out out.txt -q|count:out.txt: text :0"
  "last of the two wins|0|--import drill.nc --no-line-numbers --line-numbers --out out.txt -q|count:out.txt: text :24"
  "text height|0|--import drill.nc --text-height 0.25 --out out.dxf -q|count:out.dxf:^0\\.25\$:24"
  "transcript when asked|0|--import drill.nc --transcript -q|out:> command ISO|out:done ISO"
  "several programs, in their order|0|--dialect module --import drill.nc warned.nc long.nc --out-dir out --format png,txt|errline:2:drill.nc: 39 lines read, 48 entities (20 lines, 4 arcs, 24 texts); out/drill.png, out/drill.txt written|errline:5:warned.nc: 6 lines read|errline:7:warned.nc: warning|errline:11:long.nc: 1 line read|errline:13:3 programs: 3 converted; 65 entities|new:out/warned.png|new:out/long.txt|noout"
  "several, repeated --import, one at a time|0|-j 1 --import drill.nc --import endings.nc --out-dir out --format dxf -q|new:out/drill.dxf|new:out/endings.dxf|quiet"
  "one bad program, the others converted|1|--import drill.nc missing.nc bad.nc --out-dir out --format txt|err:cannot open missing.nc|err:3 programs: 2 converted, 1 failed|new:out/drill.txt|new:out/bad.txt"
  "a stop is worse than done, better than failed|3|--dialect module --import drill.nc bad.nc --stop-on-error --out-dir out --format txt|err:2 programs: 1 converted, 1 stopped at a bad line"
  "two programs, one output name|2|--import drill.nc folder/drill.nc --out-dir out --format png|err:drill.nc and folder/drill.nc would both write out/drill.png|absent:out"
  "the output folder is a file|1|--import drill.nc --out-dir keep.png --format txt|err:cannot write into keep.png: Not a directory|kept:keep.png"
  "several need --out-dir|2|--import drill.nc --import bad.nc --out keep.png|err:several programs to convert need --out-dir|kept:keep.png"
  "--out-dir needs --format|2|--import drill.nc bad.nc --out-dir out|err:--out-dir needs --format|absent:out"
  "no such format|2|--import drill.nc --out-dir out --format png,pdf|err:--format: pdf is no format|absent:out"
  "standard input among several|2|--import drill.nc - --out-dir out --format txt|err:standard input can't be one of several|absent:out"
  "a program from standard input|0|<drill.nc --dialect module --import - --out out.txt|err:standard input: 39 lines read, 48 entities|count:out.txt:^#:48"
  "the drawing to standard output|0|--import drill.nc --out - --format txt -q|out:#48 text|quiet|absent:-"
  "standard output needs one format|2|--import drill.nc --out - --format png,txt|err:--out - needs --format, one format"
  "standard output holds the drawing alone|2|--import drill.nc --out - --format txt --transcript|err:--transcript and --out -"
  "--format without its output|2|--import drill.nc --format png --out keep.png|err:--format goes with --out-dir or --out -|kept:keep.png"
  "a drawing converted|0|--open drill.dxf --out out.svg|err:drill.dxf: 60 entities (20 lines, 4 arcs, 24 texts, 12 points) read; out.svg written|new:out.svg"
  "a drawing exploded|0|--open drill.dxf --explode --out out.txt -q|count:out.txt: polyline :22|count:out.txt: arc :0|quiet"
  "a drawing to standard output|0|--open drill.dxf --out - --format dxf -q|out:SECTION|quiet"
  "a missing drawing|1|--open none.dxf --out keep.png|err:cannot open none.dxf: No such file or directory|kept:keep.png"
  "an import option with --open|2|--open drill.dxf --divisor 1|err:--divisor goes with --import, not --open"
  "--explode without --open|2|--import drill.nc --explode|err:--explode goes with --open"
  "explode options without a drawing or program|2|--segments 5 session.txt|err:the explode options go with --open or --import"
  "by number and by length at once|2|--open drill.dxf --explode --segments 5 --segment-length 1 --out keep.png|err:--segments and --segment-length|kept:keep.png"
  "nodes kept and removed at once|2|--open drill.dxf --explode --keep-nodes --node-tolerance 0.1|err:--keep-nodes and --node-tolerance"
  "a segment count below 1|2|--open drill.dxf --explode --segments 0|err:--segments"
  "explode by number|0|--open drill.dxf --explode --segments 3 --keep-nodes --out out.txt -q|count:out.txt: polyline .*nodes 4:24"
  "a drawing given to --import|2|--import drill.dxf --out keep.png|err:drill.dxf is a DXF drawing, not an NC program|err:xphost --open drill.dxf|kept:keep.png"
  "a picture given to --import|2|--import picture.png --out out.txt|err:picture.png is a PNG picture, not an NC program|absent:out.txt"
  "rules in words|0|--import drill.nc --color-rule G81..G80=green --dot-rule T@1=magenta --out out.txt -q|count:out.txt: line color 3 :12|count:out.txt: circle color 6 :3"
  "a rule of no colour|2|--import drill.nc --color-rule G81..G80=grn --out keep.png|err:rules: \"grn\" is no colour|kept:keep.png"
  "a rule of no code|2|--import drill.nc --dot-rule 81=1|err:rules: \"81\" is no code"
  "three dot rules|2|--import drill.nc --dot-rule T=1 --dot-rule M=2 --dot-rule G=3|err:at most 15 colour rules and 2 dot rules"
  "a wrong rules text|1|--import drill.nc --rules session.txt --out keep.png|err:cannot read the rules of session.txt: line 1: \"dump\" is no rule|kept:keep.png"
  "JSON and the drawing on standard output|2|--import drill.nc --out - --format txt --json|err:--json and --out -|noout"
  "JSON and the transcript on standard output|2|--import drill.nc --json --transcript|err:--json and --transcript|noout"
  "JSON over the program|2|--import drill.nc --json=drill.nc|err:--json drill.nc would write over --import drill.nc, the same file|kept:drill.nc"
  "JSON over another program of the batch|2|--import drill.nc bad.nc --out-dir out --format txt --json=bad.nc|err:--json bad.nc would write over --import bad.nc|kept:bad.nc|absent:out"
  "JSON without a program|2|--json session.txt|err:--json goes with --import"
  "JSON into a file|0|--import drill.nc --json=report.json -q|new:report.json|noout|quiet"
  "batch keeps the registry|2|--import drill.nc bad.nc --out-dir out --format txt --registry rules.reg --save-registry|err:--save-registry and --out-dir|kept:rules.reg"
)

fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {
  local dir=$1 what=$2 rest=${2#*:}
  case "$what" in
    err:*) grep -qF -- "$rest" "$dir/.stderr" ;;
    noerr:*) ! grep -qF -- "$rest" "$dir/.stderr" ;;
    out:*) grep -qF -- "$rest" "$dir/.stdout" ;;
    noout) [ ! -s "$dir/.stdout" ] ;;
    quiet) [ ! -s "$dir/.stderr" ] ;;
    errline:*) sed -n "${rest%%:*}p" "$dir/.stderr" | grep -qF -- "${rest#*:}" ;;
    kept:*) cmp -s "$dir/$rest" "$work/before/$rest" ;;
    new:*) [ -f "$dir/$rest" ] && ! cmp -s "$dir/$rest" "$work/before/$rest" 2>/dev/null ;;
    absent:*) [ ! -e "$dir/$rest" ] ;;
    count:*)
      local file=${rest%%:*} tail=${rest#*:}
      local regex=${tail%:*} n=${tail##*:}
      [ "$(grep -cE -- "$regex" "$dir/$file")" -eq "$n" ] ;;
    *) echo "unknown check $what"; return 1 ;;
  esac
}

# What the user has before each run.
mkdir -p "$work/before/folder"
cp "$examples/drill.nc" "$examples/rules.reg" "$here/bad.nc" "$here/warned.nc" "$work/before/"
cp "$examples/drill.nc" "$work/before/folder/"
# One line of 603 characters, which the import reads in three pieces.
printf 'G1 %s\n' "$(printf 'X1 %.0s' {1..200})" > "$work/before/long.nc"
printf 'G1 X1\r\nG1 X2\r\nG1 X3\x1aG1 X4\n' > "$work/before/endings.nc"
: > "$work/before/empty.nc"
printf 'an older picture\n' > "$work/before/keep.png"
printf 'an older listing\n' > "$work/before/keep.txt"
printf 'dump\n' > "$work/before/session.txt"
(cd "$work/before" && "$xphost" -q --import drill.nc --out drill.dxf &&
  "$xphost" -q --import drill.nc --out picture.png)

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want=${fields[1]} args=${fields[2]}
  dir=$work/run
  rm -rf "$dir"
  cp -r "$work/before" "$dir"
  read -r -a argv <<<"$args"
  input=/dev/null
  if [ ${#argv[@]} -gt 0 ] && [ "${argv[0]:0:1}" = "<" ]; then
    input=${argv[0]:1}
    argv=("${argv[@]:1}")
  fi
  (cd "$dir" && "$xphost" "${argv[@]}" <"$input" >.stdout 2>.stderr)
  status=$?
  problems=()
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  for c in "${fields[@]:3}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
  done
  if [ ${#problems[@]} -eq 0 ]; then
    echo "PASS $name"
  else
    fail=1
    echo "FAIL $name: xphost $args"
    printf '  %s\n' "${problems[@]}"
    sed 's/^/  stderr: /' "$dir/.stderr" | head -n 5
  fi
done
exit $fail
