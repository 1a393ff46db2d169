#!/usr/bin/env python3
"""Every example transcript of the session reference, replayed.

    replay_examples.py RUNNER SESSIONS_MD FILE ...

An example is a fenced block of the reference that holds lines starting
with "> ": the session lines, echoed as the transcript echoes them, with
what the host printed under each. The lines after "> " run as a session
through RUNNER, in a folder of their own that holds copies of the FILEs
(the programs and drawings the examples name), and the transcript must be
the block. The examples leave out the first and last lines of every run
(`registered ...`, `unregistered`) unless they show them.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FIRST = "registered ISO ISOM NCPOINT ISOOPT EXPL EXPLOPT"
LAST = "unregistered"


def examples(text):
    """(line number, lines) of each fenced block that shows session lines."""
    found = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        if lines[i].startswith("```"):
            start = i + 1
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                i += 1
            block = lines[start:i]
            if any(line.startswith("> ") for line in block):
                found.append((start + 1, block))
        i += 1
    return found


def replay(runner, block, files):
    folder = tempfile.mkdtemp()
    try:
        for path in files:
            shutil.copy(path, folder)
        session = "".join(line[2:] + "\n" for line in block if line.startswith("> "))
        with open(os.path.join(folder, "example.session"), "w", encoding="utf-8") as f:
            f.write(session)
        run = subprocess.run([runner, "example.session"], cwd=folder, capture_output=True)
        out = run.stdout.decode("utf-8", "replace").rstrip("\n").split("\n")
    finally:
        shutil.rmtree(folder)
    if block[:1] != [FIRST] and out[:1] == [FIRST]:
        out = out[1:]
    if block[-1:] != [LAST] and out[-1:] == [LAST]:
        out = out[:-1]
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    runner, doc, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(doc, encoding="utf-8") as f:
        found = examples(f.read())
    failed = 0
    for line, block in found:
        out = replay(runner, block, files)
        if out != block:
            failed += 1
            print("FAIL the example at line %d gives another transcript:" % line)
            print("\n".join("  want " + l for l in block))
            print("\n".join("  got  " + l for l in out))
    if not found:
        print("FAIL no example found in %s" % doc)
        return 1
    if failed:
        return 1
    print("OK %d examples replay as shown" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
