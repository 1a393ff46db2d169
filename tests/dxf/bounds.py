#!/usr/bin/python3
"""DXF files that would cost the reader without end or be read wrong, row by row.

Each row is a small DXF file written here, opened by `xphost` in a session
of its own, after a line was added: a refused file must end the session
with its reason (the line or the block at fault named) before the `dump`
that follows; an opened one must say what it left out, and nothing else. Rows that would
run for hours without the bounds end in a moment with them.

usage: bounds.py XPHOST
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

HEADER = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n"
END = "  0\nEOF\n"


def groups(*pairs):
    return "".join("%3d\n%s\n" % pair for pair in pairs)


def blocks(*bodies):
    """A BLOCKS section of (name, groups of its entities) pairs."""
    text = groups((0, "SECTION"), (2, "BLOCKS"))
    for name, body in bodies:
        text += groups((0, "BLOCK"), (8, "0"), (2, name), (70, 0), (10, 0), (20, 0))
        text += body + groups((0, "ENDBLK"), (8, "0"))
    return text + groups((0, "ENDSEC"))


def entities(body):
    return groups((0, "SECTION"), (2, "ENTITIES")) + body + groups((0, "ENDSEC"))


def insert(name, cols=1, rows=1, x=0):
    return groups((0, "INSERT"), (8, "0"), (2, name), (10, x), (20, 0),
                  (70, cols), (71, rows), (44, 1), (45, 1))


def line(x=0):
    return groups((0, "LINE"), (8, "0"), (10, x), (20, 0), (11, x + 1), (21, 1))


def hatches(count):
    return "".join(groups((0, "HATCH"), (8, "0")) for _ in range(count))


def drawing(block_list, body):
    return HEADER + blocks(*block_list) + entities(body) + END


def with_real(value):
    """A LINE whose start's x is `value`, at line 20 of its file."""
    text = HEADER + entities(groups((0, "LINE"), (8, "0"), (10, value), (20, 0),
                                    (11, 1), (21, 1))) + END
    assert text.split("\n")[19] == value
    return text


def spline(points, degree=3, knotted=True):
    """A clamped spline of that many control points, its knots given or not."""
    knots = [0.0] * (degree + 1) + [float(i) for i in range(1, points - degree)]
    knots += [float(points - degree)] * (degree + 1)
    knots = knots if knotted else []
    body = groups((0, "SPLINE"), (8, "0"), (70, 8), (71, degree), (72, len(knots)),
                  (73, points), (74, 0))
    body += "".join(" 40\n%g\n" % k for k in knots)
    body += "".join(" 10\n%d\n 20\n%d\n 30\n0\n" % (i, (i * 7) % 5) for i in range(points))
    return HEADER + entities(body) + END


def long_value(size):
    """A TEXT whose string (at line 26) is `size` characters."""
    body = groups((0, "TEXT"), (8, "0"), (10, 0), (20, 0), (40, 1)) + " 1\n" + "x" * size + "\n"
    return HEADER + entities(body) + END


def attdef(tag):
    return groups((0, "ATTDEF"), (8, "0"), (10, 0), (20, 0), (40, 1), (1, "value"), (3, "prompt"),
                  (2, tag), (70, 0))


BUDGET = "INSERT cells: the block references took all 250000 visits"
DAMAGED = " is a damaged DXF file: "

# name, the file's text, whether it opens, what the transcript must hold
# (after the file's name for a refusal; the lines `open` says, one a line).
ROWS = [
    ("block inserting itself",
     drawing([("SELF", line() + "".join(insert("SELF", x=i) for i in range(10)))], insert("SELF")),
     False, DAMAGED + 'block "SELF" inserts itself'),
    ("block inserting itself through another",
     drawing([("A", insert("B")), ("B", line() + insert("A", x=1))], insert("A")),
     False, DAMAGED + 'block "A" inserts itself'),
    ("an empty block's 1e6 x 1e6 array",
     drawing([("E", "")], insert("E", 1000000, 1000000)),
     True, "skipped 999999750001 " + BUDGET),
    ("a 100 x 200 array of a line, within the budget",
     drawing([("L", line())], insert("L", 100, 200)),
     True, ""),
    # The extents take 2 visits; a cell 1, its line 8 and the line's two
    # nodes 1: the last 8 visits enter 8 cells that can't pay for a line.
    ("a 2000 x 1000 array of a line: a cell and its line 10 visits",
     drawing([("L", line())], insert("L", 2000, 1000)),
     True, "skipped 8 LINE (of a block, beyond the budget of 250000 visits)\n"
     "skipped 1974993 " + BUDGET),
    # A cell 1, its text 8 and a visit for each 32 bytes of the text and
    # its names: 40.
    ("a 2000 x 1000 array of a text of 1000 characters",
     drawing([("T", groups((0, "TEXT"), (8, "0"), (10, 0), (20, 0), (40, 1), (1, "x" * 1000)))],
             insert("T", 2000, 1000)),
     True, "skipped 1993750 " + BUDGET),
    ("a 1e5 x 1e5 array of 1000 hatches",
     drawing([("H", hatches(1000))], insert("H", 100000, 100000)),
     True, "skipped 249000 HATCH\nskipped 9999999751 " + BUDGET),
    ("hex real", with_real("0x10"), False, DAMAGED + "line 20 holds no number"),
    ("inf real", with_real("inf"), False, DAMAGED + "line 20 holds no number"),
    ("infinity real", with_real("-infinity"), False, DAMAGED + "line 20 holds no number"),
    ("nan real", with_real("nan"), False, DAMAGED + "line 20 holds no number"),
    ("real beyond the doubles", with_real("1e400"), False, DAMAGED + "line 20 holds no number"),
    ("cut at a group boundary", (HEADER + entities(line()))[:-len("  0\nENDSEC\n")],
     False, DAMAGED + "the file ends at line 26 without the EOF group"),
    ("sections without EOF", HEADER + entities(line()),
     False, DAMAGED + "the file ends at line 28 without the EOF group"),
    ("EOF alone", END, True, ""),
    ("spline of 65535 points and 65539 knots", spline(65535), True, ""),
    ("spline of degree 1000", spline(3000, 1000, False),
     True, "skipped 1 SPLINE (its points beyond the budget of 250000 visits)"),
    ("a value beyond the longest line", long_value(4 << 20),
     False, DAMAGED + "line 26 is longer than 1022 characters"),
    ("a binary DXF file", "AutoCAD Binary DXF\r\n\x1a\x00" + "\x00\x02" * 8,
     False, " is a binary DXF file, which the host can't read: save it as DXF text"),
    # A block's attribute definitions are left out, as CAD programs leave
    # them; one in model space is said.
    ("ATTDEF in a block and in model space",
     drawing([("TAGGED", line() + attdef("IN_BLOCK"))], insert("TAGGED") + attdef("LOOSE")),
     True, "skipped 1 ATTDEF"),
    ("a dimension without its block",
     HEADER + entities(groups((0, "DIMENSION"), (8, "0"), (10, 0), (20, 0), (70, 0))) + END,
     True, "skipped 1 DIMENSION (no block)"),
]


def run(xphost, folder, index, row):
    name, text, opens, said = row
    path = os.path.join(folder, "row%d.dxf" % index)
    with open(path, "w") as f:
        f.write(text)
    session = os.path.join(folder, "row%d.session" % index)
    with open(session, "w") as f:
        f.write("add line 5 5 6 6\nopen %s\n%s" % (path, "" if opens else "dump\n"))
    result = subprocess.run([xphost, session], capture_output=True, text=True, timeout=120)
    out = result.stdout
    lines = out.split("\n")
    problems = []
    if opens:
        if result.returncode != 0:
            problems.append("refused, exit %d" % result.returncode)
        opened = lines[lines.index("> open " + path) + 1:lines.index("unregistered")]
        if opened != (said.split("\n") if said else []):
            problems.append("said %r" % opened)
    else:
        expected = "error: line 2: " + path + said
        if result.returncode != 1 or expected not in lines:
            problems.append("expected %r, exit 1" % expected)
        if "> dump" in out:
            problems.append("the session went on")
    return name, problems, out


def main():
    xphost = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            runs = [pool.submit(run, xphost, folder, i, row) for i, row in enumerate(ROWS)]
            for done in runs:
                name, problems, out = done.result()
                if problems:
                    failed += 1
                    print("FAIL %s: %s\n%s" % (name, "; ".join(problems), out[-2000:]))
                else:
                    print("ok   %s" % name)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
