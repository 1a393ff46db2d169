#!/usr/bin/env python3
"""Checks that the host's parts include one way and the module none of them.

Each folder of host/ is a part of the stand-in host; a part may include its
own headers and those of the parts below it in the table, never those of a
part above it or beside it. The module (its folders are named below) sees
the host only through shell/host.h: it includes nothing of host/. Every
line at fault is named.

usage: check_includes.py ROOT
"""
import os
import re
import sys

# The parts of the host and the parts each may include besides itself.
HOST_PARTS = {
    "base": [],
    "platform": ["base"],
    "drawing": ["base"],
    "registry": ["base"],
    "commands": ["base"],
    "files": ["drawing", "base"],
    "dialogs": ["platform", "base"],
    "dialect": ["drawing", "base"],
    "session": ["dialect", "commands", "dialogs", "drawing", "registry", "files", "platform",
                "base"],
}
MODULE_FOLDERS = ["shell", "records", "import", "dialogs", "label", "explode"]
SOURCE_ENDINGS = (".cpp", ".h", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def sources(folder):
    for parent, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield os.path.join(parent, name)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def check_host(root, faults):
    host = os.path.join(root, "host")
    for path in sources(host):
        shown = os.path.relpath(path, root)
        parts = os.path.relpath(path, host).split(os.sep)
        part = parts[0] if len(parts) > 1 else None
        if part not in HOST_PARTS:
            faults.append("%s: belongs to no part of the host (%s)" %
                          (shown, ", ".join(HOST_PARTS)))
            continue
        allowed = [part] + HOST_PARTS[part]
        for number, name in includes(path):
            if name.startswith("tests/") or name.startswith("bench/"):
                faults.append("%s:%d: the host includes %s" % (shown, number, name))
            if not name.startswith("host/"):
                continue
            target = name.split("/")[1] if name.count("/") >= 2 else None
            if target not in allowed:
                below = ", ".join(HOST_PARTS[part]) or "nothing"
                faults.append("%s:%d: %s includes %s (it may use only %s)" %
                              (shown, number, part, name, below))


def check_module(root, faults):
    for folder in MODULE_FOLDERS:
        for path in sources(os.path.join(root, folder)):
            shown = os.path.relpath(path, root)
            for number, name in includes(path):
                if name.startswith("host/") or name.startswith("tests/"):
                    faults.append("%s:%d: the module includes %s (it sees the host only "
                                  "through shell/host.h)" % (shown, number, name))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    faults = []
    check_host(root, faults)
    check_module(root, faults)
    for fault in faults:
        print("FAIL " + fault)
    if faults:
        sys.exit(1)
    print("the host's parts include one way; the module includes nothing of host/")


if __name__ == "__main__":
    main()
