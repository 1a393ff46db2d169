#!/bin/sh
# Exits 0 when i386 programs run here through qemu-i386: tools/setup.sh
# registers it with binfmt_misc where the kernel runs no 32-bit x86 code.
grep -qsx enabled /proc/sys/fs/binfmt_misc/xp-qemu-i386
