#!/usr/bin/env python3
"""The converter's readings of a program, one small program a construct.

    check_dialects.py XPHOST RULES_REG

Each case converts its program with the options given (the reading of
--dialect auto unless they name one) into the dump, and checks the dump's
lines, the reading the summary's first line names, and words the summary
holds. A case may give the module's dump too: the same program with
--dialect module. The blocks the picture gives the NGC reading's moves are
checked too. Prints one FAIL block a case that disagrees (exit 1), else
one OK line.
"""
import os
import re
import subprocess
import sys
import tempfile

NGC = "read as an NGC program"
MODULE = "read as ISO reads it in the CAD host"


def line(x1, y1, x2, y2, style=0, color=7):
    return "line color %d layer 0 style %d from %s %s to %s %s" % (color, style, x1, y1, x2, y2)


def rapid(x1, y1, x2, y2, color=7):
    return line(x1, y1, x2, y2, 6, color)


def point(x, y, color=7):
    return "point color %d layer 0 style 6 at %s %s" % (color, x, y)


def arc(cx, cy, r, start, sweep):
    return "arc color 7 layer 0 style 0 center %s %s radius %s start %s sweep %s" % (
        cx, cy, r, start, sweep)


def text(x, y, label):
    return 'text color 7 layer 0 style 0 at %s %s just 0 "%s"' % (x, y, label)


# (name, program, options, reading, dump, summary words, module's dump)
CASES = [
    ("';' comments, an N inside one", "N10 G0 X1 Y1 ; note N1000\nG1 X2\n", ["--line-numbers"],
     NGC, [rapid(0, 0, 1, 1), text(1, 1, 10), line(1, 1, 2, 1), text(2, 1, 11)],
     ["(';' comments at line 1)", "--dialect module draws it as ISO does in the CAD host"], None),
    ("the module's questions on ';'", "G0 X1. Y1. ; C\n", ["--dialect", "module"],
     MODULE, [rapid(0, 0, 1, 1)],
     ["(--dialect module)", "1 ';' comment asked the question (line 1)",
      "2 error questions answered yes, read on (line 1)"], None),
    ("G91.1: centres from the start, nothing else", "G91.1\nG0 X10. Y0.\nG2 X20. Y0. I5. J0.\n",
     [], NGC, [rapid(0, 0, 10, 0), arc(15, 0, 5, 0, 180)], ["(G91.1 at line 1)"],
     # G91.1 read as G91 and a bad character: the arc's end lands on X30.
     [rapid(0, 0, 10, 0), arc(15, 0, 5, 0, 180)]),
    # The chord a hair longer than 2R: the controller cuts the half circle,
    # where the module's own reading of R finds no centre.
    ("R a hair short of half the chord", "G21 G0 X-2.36 Y0.\nG2 X0.629 R1.494\n", [],
     NGC, [rapid(0, 0, -2.36, 0), arc(-0.8655, 0, 1.4944999, 0, 180)], ["(G21 at line 1)"],
     None),
    ("G90.1: centres as coordinates", "G90.1\nG0 X10. Y0.\nG3 X20. Y0. I15. J0.\n", [],
     NGC, [rapid(0, 0, 10, 0), arc(15, 0, 5, 180, 180)], ["(G90.1 at line 1)"], None),
    ("G18: a full circle of XZ turns back on X", "G0 X10. Y5. Z0.\nG18 G2 X10. Z0. I5. K0.\n",
     [], NGC, [rapid(0, 0, 10, 5), line(10, 5, 20, 5), line(20, 5, 10, 5)],
     ["1 arc of G18 drawn as its projection on XY (line 2)"], None),
    ("G19: half a circle of YZ runs straight", "G0 X5. Y10. Z0.\nG19 G3 Y20. Z0. J5. K0.\n",
     [], NGC, [rapid(0, 0, 5, 10), line(5, 10, 5, 20)], ["(G19 arcs at line 2)"], None),
    ("G20: inches kept and named", "G20\nG0 X1 Y2\n", [], NGC, [rapid(0, 0, 1, 2)],
     ["(G20 at line 1)", "drawn in inches (G20 at line 1)"], None),
    ("units switched: the first kept, converted", "G20\nG0 X1. Y0.\nG21\nG1 X50.8\n", [], NGC,
     [rapid(0, 0, 1, 0), line(1, 0, 2, 0)],
     ["the program switches units at line 3: drawn in its first units, inches, converted"],
     None),
    ("G92 offsets the coordinates, G92.1 cancels",
     "G21\nG0 X10. Y10.\nG92 X0. Y0.\nG1 X5. Y0.\nG92.1\nG1 X5. Y0.\n", [], NGC,
     [rapid(0, 0, 10, 10), line(10, 10, 15, 10), line(15, 10, 5, 0)],
     ["G92 at lines 3, 5: coordinates offset"], None),
    ("G10 L2 sets a work offset, never a move", "G21\nG10 L2 P2 X100. Y0.\nG55\nG0 X0. Y0.\n",
     [], NGC, [rapid(0, 0, 100, 0)], ["(G21 at line 1, G10 at line 2)"], None),
    ("an offset's coordinates read back by the module as the nearest float",
     "G21\nG10 L2 P2 X0. Y-101.6\nG55\nG0 X1.292 Y3.752\nG1 X0.47\n", [], NGC,
     [rapid(0, 0, 1.292, -97.848), line(1.292, -97.848, 0.47, -97.848)], [], None),
    ("G54 to G59 unknown: taken as 0", "G21 G55\nG0 X1. Y1.\n", [], NGC, [rapid(0, 0, 1, 1)],
     ["work offsets G54 to G59 at line 1: the control's own values are unknown, taken as 0"],
     None),
    ("G53 is not drawn", "G21\nG0 X10. Y10.\nG53 G0 X-500. Y-250.\nG0 X20. Y10.\n", [], NGC,
     [rapid(0, 0, 10, 10), rapid(10, 10, 20, 10)],
     ["G53 at line 3: machine coordinates, not drawn as moves"],
     [rapid(0, 0, 10, 10), rapid(10, 10, -500, -250), rapid(-500, -250, 20, 10)]),
    ("G28 through its point to home", "G21\nG0 X10. Y10.\nG28 X20. Y10.\n", [], NGC,
     [rapid(0, 0, 10, 10), rapid(10, 10, 20, 10), rapid(20, 10, 0, 0)],
     ["G28/G30 at line 3: drawn to the home position"], None),
    ("a drilling cycle: a rapid and a point a hole, R for no arc",
     "G21 G0 X0. Y0. Z5.\nG81 X10. Y10. Z-1. R1.\nX20.\nG80\nG1 X30. Y10.\nG2 X40. Y10. I5. J0.\n",
     [], NGC,
     [rapid(0, 0, 0, 0), rapid(0, 0, 10, 10), rapid(10, 10, 20, 10), line(20, 10, 30, 10),
      arc(35, 10, 5, 0, 180), point(10, 10), point(20, 10)],
     ["2 holes of drilling cycles drawn as a rapid move and a point (lines 2, 3)"],
     # R waits for the arc, whose I and J it overrides: too small, no arc.
     [rapid(0, 0, 0, 0), rapid(0, 0, 10, 10), rapid(10, 10, 20, 10), line(20, 10, 30, 10)]),
    ("G91 drilling repeats L times", "G21 G91\nG81 X10. Y0. Z-1. R1. L3\n", [], NGC,
     [rapid(0, 0, 10, 0), rapid(10, 0, 20, 0), rapid(20, 0, 30, 0),
      point(10, 0), point(20, 0), point(30, 0)], ["3 holes"], None),
    ("the colour rules still see G81 to G80",
     "G21\nG0 X0. Y0.\nG81 X10. Y10. Z-1. R1.\nG80\nG0 X0. Y0.\n", ["--rules", "RULES"], NGC,
     [rapid(0, 0, 0, 0), rapid(0, 0, 10, 10, 1), rapid(10, 10, 0, 0), point(10, 10, 1)], [],
     None),
    ("numbers without a point: whole units", "G21\nG0 X15 Y5.\n", [], NGC,
     [rapid(0, 0, 15, 5)],
     ["1 of 2 coordinates have no decimal point: read as whole units (line 2)"],
     [rapid(0, 0, "0.015", 5)]),
    ("the tape format: the least increment", "%\nO1234\nG0 X15000 Y5000\n%\n",
     ["--dialect", "ngc"], NGC, [rapid(0, 0, 15, 5)], ["the control's least increment, 0.001 mm"],
     None),
    ("--divisor over both", "G21\nG0 X1500 Y0.\n", ["--divisor", "100"], NGC,
     [rapid(0, 0, 15, 0)], ["divided by 100 (--divisor)"], None),
    ("words of other axes passed over", "G21\nG1 X1. Y1. A5. E0.2\n", [], NGC,
     [line(0, 0, 1, 1)], ["A, E words passed over at line 2"], None),
    ("parameters not evaluated", "G21\n#1 = 5\nG1 X#1 Y2.\n", [], NGC, [line(0, 0, 0, 2)],
     ["parameters and expressions not evaluated at lines 2, 3"], None),
    ("a subprogram drawn where it is called, at the call's offsets, numbered as its own lines",
     "G21\no100 sub\nG1 X5. Y0.\no100 endsub\no100 call\nG92 X[#5420-[10]]\no100 call\nM2\n"
     "G1 X50. Y50.\n", ["--line-numbers"], NGC,
     [line(0, 0, 5, 0), text(5, 0, 3), line(5, 0, 15, 0), text(15, 0, 3)],
     ["2 subprogram calls followed (lines 5, 7)",
      "expressions of the tool's position evaluated at line 6"], None),
    ("calls not followed: undefined, nested too deep; a condition's blocks once",
     "G21\no<frame> call\no1 sub\nG91 G1 X1.\no1 call\no1 endsub\no1 call\n"
     "o2 if [#1 GT 0]\nG1 Y1.\no2 endif\n", [], NGC,
     [line(i, 0, i + 1, 0) for i in range(9)] + [line(9, 0, 9, 1)],
     ["calls of subprograms not defined before them in the file not followed at line 2",
      "calls nested deeper than 9 subprograms not followed at line 5",
      "conditions and loops not followed at lines 8, 10"], None),
    ("'[' comments", "[ TOOL 1 ]\nG0 X1. Y1. [ RAPID ]\n", [], NGC, [rapid(0, 0, 1, 1)],
     ["('[' comments from line 1)"], None),
    ("a long line keeps the lines after it numbered",
     "G21\nG1 X1. (" + "A" * 300 + ")\nG1 X2.\n", ["--line-numbers"], NGC,
     # The module numbers the long line's two pieces 2 and 3.
     [line(0, 0, 1, 0), text(1, 0, 2), line(1, 0, 2, 0), text(2, 0, 4)], [], None),
    ("CR LF one line end, Ctrl-Z the end, as the module reads them",
     "G21\r\nG0 X1. Y1.\r\nG1 X2.\x1aG1 X9.\n", ["--line-numbers"], NGC,
     [rapid(0, 0, 1, 1), text(1, 1, 2), line(1, 1, 2, 1), text(2, 1, 3)], [], None),
    ("an ISO program stays the module's", "%\nN10 G0 X10. Y10.\nN20 G1 X20.\n%\n", [], MODULE,
     [rapid(0, 0, 10, 10), line(10, 10, 20, 10)],
     ["(nothing in it that only today's controllers give a meaning to); --dialect ngc"], None),
]


def convert(xphost, folder, program, options):
    source = os.path.join(folder, "program.nc")
    out = os.path.join(folder, "out.txt")
    with open(source, "w", newline="") as f:
        f.write(program)
    if os.path.exists(out):
        os.remove(out)
    # The readings' own entities, on the drawing's layer as the module puts
    # them: the layers of a converted program are another matter.
    run = subprocess.run([xphost, "--import", source, "--out", out, "--layers", "flat"] + options,
                         capture_output=True, text=True)
    dump = []
    if os.path.exists(out):
        with open(out) as f:
            dump = [l.split(" ", 1)[1].rstrip("\n") for l in f if l.startswith("#")]
    return run, dump


def check_case(xphost, folder, rules, case):
    name, program, options, reading, dump, words, module_dump = case
    options = [rules if o == "RULES" else o for o in options]
    if "--line-numbers" not in options:
        options = options + ["--no-line-numbers"]
    faults = []
    run, got = convert(xphost, folder, program, options)
    summary = run.stderr
    first = summary.split("\n", 1)[0]
    if run.returncode != 0:
        faults.append("exit status %d" % run.returncode)
    if reading not in first:
        faults.append("the reading: %s" % first)
    if got != dump:
        faults.append("the dump:\n    " + "\n    ".join(got) + "\n  expected:\n    " +
                      "\n    ".join(dump))
    for w in words:
        if w not in summary:
            faults.append("the summary lacks: %s" % w)
    if module_dump is not None:
        _, got = convert(xphost, folder, program, options + ["--dialect", "module"])
        if got != module_dump:
            faults.append("the module's dump:\n    " + "\n    ".join(got))
    if faults:
        print("FAIL %s\n  %s\n  summary:\n%s" % (name, "\n  ".join(faults), summary))
    return not faults


# The NGC reading's moves in the picture, each with the line of its block:
# a subprogram's where it is called, past an N in a ';' comment.
BLOCKS_PROGRAM = ("N10 G21 G0 X0. Y0. ; note N1000\no100 sub\nG1 X1.\nG1 Y1.\no100 endsub\n"
                  "o100 call\nG1 X5.\no100 call\n")
BLOCKS = ["line 1", "line 3", "line 4", "line 7", "line 3", "line 4"]


def check_blocks(xphost, folder):
    source = os.path.join(folder, "blocks.nc")
    picture = os.path.join(folder, "blocks.svg")
    with open(source, "w") as f:
        f.write(BLOCKS_PROGRAM)
    subprocess.run([xphost, "--import", source, "--out", picture, "-q"], check=True)
    with open(picture) as f:
        got = re.findall(r"<line [^>]*><title>(line \d+):", f.read())
    if got != BLOCKS:
        print("FAIL the blocks of the moves: %s, not %s" % (got, BLOCKS))
    return got == BLOCKS


def main():
    xphost, rules = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        passed = [check_case(xphost, folder, rules, case) for case in CASES]
        passed.append(check_blocks(xphost, folder))
    if all(passed):
        print("OK: every reading as expected")
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
