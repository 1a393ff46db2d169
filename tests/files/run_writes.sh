#!/usr/bin/env bash
# What a save or the registry file does with the user's files, row by row:
# each row runs `xphost ARGS` in a fresh folder holding the user's files
# (older drawings, a registry file, links to /dev/full and /dev/zero, a
# folder, a program and links to it), optionally with a file size limit, then checks the exit status,
# what was said and what became of the files. After every row the folder
# holds the names it held before: no temporary file is left behind.
#
#   run_writes.sh XPHOST
#
# With XP_SKIP_SIZE_LIMIT set (to the reason), the rows with a limit are
# skipped, saying so.
#
# A row is NAME|STATUS|LIMIT|ARGS|CHECK|CHECK... where LIMIT is a file size
# limit in KiB for the run (empty: none; a write past it fails with EFBIG)
# and the checks are those of rows.sh.
set -u
xphost=$1
. "$(dirname "$0")/rows.sh"

rows=(
  "txt to /dev/full|1||--out full.txt lines.session|err:xphost: cannot write full.txt: No space left on device|link:full.txt:/dev/full"
  "dxf to /dev/full|1||--out full.dxf lines.session|err:xphost: cannot write full.dxf: No space left on device|link:full.dxf:/dev/full"
  "svg to /dev/full|1||--out full.svg lines.session|err:xphost: cannot write full.svg: No space left on device|link:full.svg:/dev/full"
  "png to /dev/full|1||--out full.png lines.session|err:xphost: cannot write full.png: No space left on device|link:full.png:/dev/full"
  "save line to /dev/full|1||save_full.session|out:error: line 2: cannot write full.dxf: No space left on device|link:full.dxf:/dev/full"
  "converter to /dev/full|1||--import program.nc --out full.dxf|err:xphost: cannot write full.dxf: No space left on device|link:full.dxf:/dev/full"
  "txt past the size limit|1|4|--out keep.txt lines.session|err:xphost: cannot write keep.txt: File too large|kept:keep.txt"
  "dxf past the size limit|1|4|--out keep.dxf lines.session|err:xphost: cannot write keep.dxf: File too large|kept:keep.dxf"
  "svg past the size limit|1|4|--out keep.svg lines.session|err:xphost: cannot write keep.svg: File too large|kept:keep.svg"
  "png past the size limit|1|4|--out keep.png lines.session|err:xphost: cannot write keep.png: File too large|kept:keep.png"
  "registry past the size limit|1|4|--registry user.reg change.session|err:xphost: registry file user.reg: cannot be written: File too large|kept:user.reg"
  "registry a folder|1||--registry folder change.session|err:xphost: registry file folder, cannot be read: Is a directory"
  "registry through a file|1||--registry keep.txt/user.reg change.session|err:xphost: registry file user.reg, cannot be read: Not a directory|kept:keep.txt"
  "registry from /dev/zero|1||--registry zero.reg change.session|err:xphost: registry file zero.reg, cannot be read: it is a device|link:zero.reg:/dev/zero"
  "converter's registry a folder|1||--import program.nc --registry folder|err:xphost: registry file folder, cannot be read: Is a directory"
  "session from /dev/zero|1||zero.reg|err:xphost: cannot read session zero.reg: it is a device"
  "registry unchanged, not written|0||--registry user.reg empty.session|kept:user.reg"
  "registry changed, written|0||--registry user.reg change.session|new:user.reg"
  "saved through a link|0||--out link.dxf lines.session|link:link.dxf:keep.dxf|new:keep.dxf"
  "permission bits kept|0||--out mode.txt lines.session|new:mode.txt|mode:mode.txt:640"
  "program as --out|2||--import prog.txt --out prog.txt|err:xphost: --out prog.txt would write over --import prog.txt, the same file|kept:prog.txt"
  "--out a link to the program|2||--import prog.txt --out prog_link.txt|err:xphost: --out prog_link.txt would write over --import prog.txt, the same file|kept:prog.txt|link:prog_link.txt:prog.txt"
  "--out a hard link to the program|2||--import prog.txt --out prog_hard.txt|err:xphost: --out prog_hard.txt would write over --import prog.txt, the same file|kept:prog.txt|kept:prog_hard.txt"
  "--registry as --out|2||--registry keep.txt --out keep.txt lines.session|err:xphost: --out keep.txt would write over --registry keep.txt, the same file|kept:keep.txt"
  "converter's --registry as --out|2||--import program.nc --registry keep.txt --out keep.txt|err:xphost: --out keep.txt would write over --registry keep.txt, the same file|kept:keep.txt"
  "--registry as --out, neither there yet|2||--registry new.txt --out new.txt lines.session|err:xphost: --out new.txt would write over --registry new.txt, the same file"
  "--out a session|2||--out draw.txt draw.txt|err:xphost: --out draw.txt would write over the session draw.txt, the same file|kept:draw.txt"
  "--registry a session|2||--registry draw.txt draw.txt|err:xphost: --registry draw.txt would write over the session draw.txt, the same file|kept:draw.txt"
  "--rules as --out|2||--import program.nc --rules keep.txt --out keep.txt|err:xphost: --out keep.txt would write over --rules keep.txt, the same file|kept:keep.txt"
  "--save-registry over the program|2||--import prog.txt --registry prog_link.txt --save-registry|err:xphost: --registry prog_link.txt would write over --import prog.txt, the same file|kept:prog.txt"
  "a session given twice|0||--out keep.txt lines.session lines.session|new:keep.txt"
  "save line over its session|1||save_self.session|out:error: line 2: save save_self.session would write over the session save_self.session, the same file|kept:save_self.session"
  "save line over the program|1||--import prog.txt save_prog.session|err:save prog_link.txt would write over --import prog.txt, the same file|kept:prog.txt"
  "save line over the registry|1||--registry user.reg save_reg.session|out:error: line 1: save user.reg would write over --registry user.reg, the same file|kept:user.reg"
)

fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the user has before each run.
before=$work/before
mkdir -p "$before/folder"
for i in $(seq 1 100); do echo "add line $i 0 $((i * 7 % 50)) 10"; done >"$before/lines.session"
printf 'add line 0 0 1 1\nsave full.dxf\n' >"$before/save_full.session"
printf 'event 12\ncommand EXPLOPT\nchoose 1030\nset 1033 25\nclick 1\n' >"$before/change.session"
printf '# nothing\n' >"$before/empty.session"
printf 'add line 0 0 1 1\nsave save_self.session\n' >"$before/save_self.session"
printf 'save prog_link.txt\n' >"$before/save_prog.session"
printf 'save user.reg\n' >"$before/save_reg.session"
printf 'G0 X0 Y0\nG1 X10 Y10\n' >"$before/program.nc"
# A program by a drawing's name, a link and a hard link to it, a session so.
cp "$before/program.nc" "$before/prog.txt"
ln -s prog.txt "$before/prog_link.txt"
ln "$before/prog.txt" "$before/prog_hard.txt"
cp "$before/lines.session" "$before/draw.txt"
for ext in txt dxf svg png; do
  printf 'an older drawing\n' >"$before/keep.$ext"
  ln -s /dev/full "$before/full.$ext"
done
ln -s /dev/zero "$before/zero.reg"
ln -s keep.dxf "$before/link.dxf"
printf 'an older listing\n' >"$before/mode.txt"
chmod 640 "$before/mode.txt"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Sketchra\\XP\\Varnik\\Pelto32 (Drafton)]\r\n'
  printf '"ExplOpt"=hex:0a,00,00,00,01,00,00,00,01,00,00,00,cd,cc,4c,3e,cd,cc,4c,3d\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Sketchra\\Layouts]\r\n"Big"=hex:'
  for i in $(seq 1 2000); do printf '5a,'; done
  printf '5a\r\n\r\n'
} >"$before/user.reg"
names_before=$(ls -A "$before")

for row in "${rows[@]}"; do
  IFS='|' read -r -a fields <<<"$row"
  name=${fields[0]} want=${fields[1]} limit=${fields[2]} args=${fields[3]}
  if [ -n "$limit" ] && [ -n "${XP_SKIP_SIZE_LIMIT:-}" ]; then
    echo "SKIP $name: $XP_SKIP_SIZE_LIMIT"
    continue
  fi
  dir=$work/run
  rm -rf "$dir"
  cp -a "$before" "$dir"
  read -r -a argv <<<"$args"
  (
    cd "$dir" || exit 99
    # Past the limit a write fails with EFBIG: xphost ignores SIGXFSZ itself.
    [ -n "$limit" ] && ulimit -f "$limit"
    exec "$xphost" "${argv[@]}"
  ) >"$work/stdout" 2>"$work/stderr"
  status=$?
  problems=()
  [ "$status" -eq "$want" ] || problems+=("exit status $status, expected $want")
  for c in "${fields[@]:4}"; do
    [ -z "$c" ] || check "$dir" "$c" || problems+=("failed: $c")
  done
  problem=$(names_problem "$dir" "$names_before")
  [ -z "$problem" ] || problems+=("$problem")
  report "$name" ": xphost $args" "${problems[@]}"
done
exit $fail
