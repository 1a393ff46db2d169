#!/usr/bin/env bash
# Running out of memory ends the session with an error, not an abort: an
# import, and EXPL over the imported drawing, each under an address space
# limit (ulimit -v) too small for what they build. Each run must exit 1
# with the whole transcript flushed (--transcript), ending in the
# out-of-memory error, the error said on standard error too, and leave the
# existing output file as it was.
#
#   out_of_memory.sh XPHOST GEN_PROGRAM
set -u
xphost=${1:?usage: out_of_memory.sh XPHOST GEN_PROGRAM}
gen_program=${2:?usage: out_of_memory.sh XPHOST GEN_PROGRAM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the kernel runs no i386 code, the setup has qemu-i386 run it (binfmt
# handler xp-qemu-i386). There the guest's address space is what limits it
# (QEMU_RESERVED_VA), not ulimit, which qemu's own translator would hit
# first; the program is loaded at 128 MiB and the space below it is free,
# so the limits start higher and the import needs a larger program.
emulated=0
sh "$(dirname "$0")/../../tools/i386_emulated.sh" && emulated=1

# 300,000 blocks: about 520,000 entities and 50 MB of drawing.
"$gen_program" "$work/big.nc" 300000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
import_program=$work/big.nc import_mib=40 smallest_mib=48
if [ "$emulated" -eq 1 ]; then
  "$gen_program" "$work/bigger.nc" 1500000 >/dev/null || { echo "FAIL: gen_program"; exit 1; }
  import_program=$work/bigger.nc import_mib=160 smallest_mib=160
fi
printf 'command EXPL\nselect all\n' > "$work/explode.session"
readonly kOldDrawing='the drawing of an earlier run'

fail=0
# Runs xphost under the limit (in MiB) with the given arguments, into
# $work/transcript and $work/stderr; its exit status.
run_limited() {
  local mib=$1
  shift
  echo "$kOldDrawing" > "$work/big.dxf"
  if [ "$emulated" -eq 1 ]; then
    QEMU_RESERVED_VA=$((mib << 20)) "$xphost" --transcript -q "$@"
  else
    (ulimit -v $((mib * 1024)) && exec "$xphost" --transcript -q "$@")
  fi > "$work/transcript" 2> "$work/stderr"
}

# Checks the run just made: exit 1, the transcript from its first line to
# the error at the session line given, the error on stderr, the output
# untouched.
check_run() {
  local what=$1 status=$2 line=$3 label=$4
  local last
  last=$(tail -n 1 "$work/transcript")
  local want="^error: line $line: out of memory after [0-9]{1,3}(,[0-9]{3})* entities$label\$"
  if [ "$status" -ne 1 ] || ! grep -Eq "$want" <<<"$last"; then
    echo "FAIL $what: exit status $status, last line: $last"
    sed 's/^/  stderr: /' "$work/stderr" | head -n 5
    fail=1
  fi
  if [ "$(head -n 1 "$work/transcript")" != "registered ISO ISOM NCPOINT ISOOPT EXPL EXPLOPT" ]; then
    echo "FAIL $what: the transcript does not start with the registration"
    fail=1
  fi
  if ! grep -q "out of memory after" "$work/stderr"; then
    echo "FAIL $what: stderr does not say it"
    fail=1
  fi
  if [ "$(cat "$work/big.dxf")" != "$kOldDrawing" ]; then
    echo "FAIL $what: the existing output was written over"
    fail=1
  fi
  [ "$fail" -eq 0 ] && echo "PASS $what: $last"
}

# The import: the store can't grow at 40 MiB (160 under qemu). It labels its blocks, so the
# error names the last line number it drew.
run_limited "$import_mib" --import "$import_program" --out "$work/big.dxf"
check_run "import" $? 4 '; the last line number drawn is [0-9]+'

# EXPL: under the smallest limit (in steps of 8 MiB) at which the import
# fits, exploding every entity of its drawing does not.
for mib in $(seq "$smallest_mib" 8 $((smallest_mib + 208))); do
  run_limited "$mib" --import "$work/big.nc" && break
done
run_limited "$mib" --import "$work/big.nc" --out "$work/big.dxf" "$work/explode.session"
check_run "EXPL at $mib MiB" $? 2 ''
exit $fail
