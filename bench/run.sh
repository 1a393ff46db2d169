#!/usr/bin/env bash
# Runs every benchmark script bench/run_*.sh, in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p bench/out
# Where the kernel runs no 32-bit x86 code, i386 programs run through
# qemu-i386 (tools/setup.sh): every figure is then the emulator's.
if sh tools/i386_emulated.sh; then
  echo "NOTE: i386 programs run through qemu-i386 on this machine: the figures below are"
  echo "      the emulator's, not the program's; take them on a kernel with IA-32 emulation"
fi
for script in bench/run_*.sh; do
  [ -e "$script" ] || continue
  echo "== $script"
  bash "$script"
done
