#!/usr/bin/env python3
"""Checks that every object of the Linux build is compiled with 64-bit file offsets.

The module, the host, the tests and the benchmarks share records of the
system (struct stat, off_t) and each opens files of any size: an object
compiled without -D_FILE_OFFSET_BITS=64 would open a file of 2 GiB or more
with the 32-bit calls, which fail with EOVERFLOW. The compile commands of
the build (compile_commands.json) are read, and every command that lacks
the definition is named: of the project's sources and of the libraries
compiled into the programs (dxflib) alike.

With --symbols, a linked program is checked instead: it calls none of the
C library's 32-bit file functions (fopen, fstat, open, ...), whose 64-bit
twins (fopen64, ...) the definition selects; nm lists what it calls.

usage: check_offsets.py COMPILE_COMMANDS.json SOURCE_ROOT  (names shown from the root)
       check_offsets.py --symbols NM PROGRAM
"""
import json
import os
import shlex
import subprocess
import sys

# The C library's calls that take or give a 32-bit file offset or size.
OFFSET_CALLS = {
    "creat", "fgetpos", "fopen", "freopen", "fseeko", "fsetpos", "fstat", "fstatat",
    "fstatfs", "ftello", "ftruncate", "ftw", "glob", "lockf", "lseek", "lstat", "mkostemp",
    "mkstemp", "mmap", "nftw", "open", "openat", "posix_fallocate", "pread", "preadv",
    "pwrite", "pwritev", "readdir", "scandir", "sendfile", "stat", "statfs", "tmpfile",
    "truncate", "__fxstat", "__lxstat", "__xstat", "__fxstatat",
}


def check_symbols(nm, program):
    listing = subprocess.run([nm, "-D", "--undefined-only", program], check=True,
                             capture_output=True, text=True).stdout
    calls = sorted({line.split()[-1].split("@")[0] for line in listing.splitlines()
                    if line.strip()} & OFFSET_CALLS)
    for call in calls:
        print("FAIL %s calls %s, the 32-bit file offset call" % (os.path.basename(program), call))
    if calls:
        sys.exit(1)
    print("%s calls only 64-bit file offset functions" % os.path.basename(program))

DEFINITION = "-D_FILE_OFFSET_BITS=64"


def arguments(entry):
    if "arguments" in entry:
        return entry["arguments"]
    return shlex.split(entry["command"])


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--symbols":
        return check_symbols(sys.argv[2], sys.argv[3])
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    root = os.path.realpath(sys.argv[2])
    faults, checked = [], 0
    for entry in entries:
        source = os.path.realpath(os.path.join(entry.get("directory", ""), entry["file"]))
        inside = os.path.commonpath([root, source]) == root
        shown = os.path.relpath(source, root) if inside else source
        checked += 1
        args = arguments(entry)
        # The last word on the name counts: a later -U takes it back.
        last = None
        for arg in args:
            if arg == DEFINITION:
                last = "defined"
            elif arg in ("-U_FILE_OFFSET_BITS", "-D_FILE_OFFSET_BITS=32"):
                last = "undone"
        if last != "defined":
            faults.append("%s: compiled without %s" % (shown, DEFINITION))
    for fault in faults:
        print("FAIL " + fault)
    if faults or checked == 0:
        if checked == 0:
            print("FAIL no compile command in " + sys.argv[1])
        sys.exit(1)
    print("%s in all %d compile commands" % (DEFINITION, checked))


if __name__ == "__main__":
    main()
