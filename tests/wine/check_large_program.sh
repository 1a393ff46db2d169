#!/usr/bin/env bash
# Checks, in the caller's wine prefix, that the Windows runner and ncxp.dll
# open a program past 2 GiB (a sparse file: two blocks, a Ctrl-Z that ends
# the program as the import reads it, then nothing up to 2 GiB and 10
# bytes) and draw what the two blocks alone draw.
#
#   check_large_program.sh XPHOST_EXE
set -u
exe=${1:?usage: check_large_program.sh XPHOST_EXE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL large program: $*"
  exit 1
}

printf 'G0 X0 Y0\nG1 X10 Y10\n\x1a' >"$work/small.nc"
cp "$work/small.nc" "$work/big.nc"
truncate -s $((2 * 1024 * 1024 * 1024 + 10)) "$work/big.nc"
cd "$work" || fail "no folder of its own"
wine "$exe" --import small.nc --out small.txt 2>/dev/null || fail "small.nc does not convert"
wine "$exe" --import big.nc --out big.txt 2>"$work/said" ||
  fail "the runner failed: $(tr -d '\r' <"$work/said")"
grep -q 'big.nc: 2 lines read, 4 entities' "$work/said" ||
  fail "the runner said: $(tr -d '\r' <"$work/said")"
cmp -s small.txt big.txt || fail "big.txt is not the drawing of its two blocks"
echo "PASS large program: a program past 2 GiB opens"
