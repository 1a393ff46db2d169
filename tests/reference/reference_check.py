#!/usr/bin/python3
"""Checks the converter's drawings against an independent reading.

For each NC program: LinuxCNC's interpreter (rs274) reads it, and the
converter draws it; the share of rs274's feed moves that the drawing holds
is printed, with the first lines of the ones it misses. A program that
rs274 refuses is said so and read by gcode-toolpath instead, where that is
installed; its figure is shown but not held to the threshold. The
line-number texts are measured too: how far the farthest one reaches
beyond the box of everything else drawn, in % of that box's larger side.

  reference_check.py --xphost XPHOST [--threshold PCT] [--overall PCT]
                     [--label-margin PCT] [--option=OPT ...]
                     [--node-modules DIR] PATH...

PATH is a program or a folder of them. Exits 1 when a program that rs274
reads has less than --threshold % of its feed moves drawn, when all of
them together have less than --overall %, or when a label reaches farther
than the margin; 0 otherwise.
"""

import argparse
import concurrent.futures
import os
import sys

import drawing_reading
import move_match
import reference_moves

PROGRAM_ENDINGS = (".nc", ".ngc", ".tap", ".gcode", ".ncf", ".cnc")
MISSES_SHOWN = 5
# Programs checked at a time: fit for a machine of two cores.
WORKERS = 2


def programs(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.lower().endswith(PROGRAM_ENDINGS):
                    yield os.path.join(path, name)
        else:
            yield path


def label_reach(drawing):
    """How far the farthest label reaches beyond the other entities' box, in
    % of its larger side; None without labels or without a box."""
    box, side = drawing.extents, drawing.extents.side()
    if not drawing.texts or box.empty() or side == 0:
        return None
    worst = 0.0
    for text in drawing.texts:
        x0, y0, x1, y1 = drawing_reading.text_box(*text)
        worst = max(worst, box.x0 - x0, box.y0 - y0, x1 - box.x1, y1 - box.y1)
    return 100.0 * worst / side


def overlapping(drawing):
    """The share of labels, in %, whose box overlaps the next one's, of those
    that stand apart from it."""
    pairs = [(a, b) for a, b in zip(drawing.texts, drawing.texts[1:]) if a[:2] != b[:2]]
    if not pairs:
        return 0.0
    hits = 0
    for a, b in pairs:
        ax0, ay0, ax1, ay1 = drawing_reading.text_box(*a)
        bx0, by0, bx1, by1 = drawing_reading.text_box(*b)
        hits += ax0 < bx1 and bx0 < ax1 and ay0 < by1 and by0 < ay1
    return 100.0 * hits / len(pairs)


def reading_of(program, node_modules):
    """rs274's reading, and gcode-toolpath's when rs274 refused the program
    and the package is there (else None)."""
    rs274 = reference_moves.read_rs274(program)
    if not rs274.refused or not reference_moves.toolpath_available(node_modules):
        return rs274, None
    return rs274, reference_moves.read_toolpath(program, node_modules)


def agreement_text(reading, drawing):
    tolerance = move_match.tolerance_for(drawing, reading.moves)
    agreeing, missed, points = move_match.match(drawing, reading.moves, tolerance)
    counted = agreeing + len(missed)
    share = 100.0 if counted == 0 else 100.0 * agreeing / counted
    text = "%s: %d of %d feed moves agree (%.2f%%), %d of them a point on XY, in %s" % (
        reading.reader, agreeing, counted, share, points, reading.units)
    lines = sorted({m.line for m in missed})
    if lines:
        more = ", ..." if len(lines) > MISSES_SHOWN else ""
        text += "; missed at lines " + ", ".join(str(n) for n in lines[:MISSES_SHOWN]) + more
    return share, counted, agreeing, text


def check_program(program, args):
    """The program's figures: (passed, lines to print, moves counted, moves
    agreeing), passed False when it fails a limit."""
    name = os.path.basename(program)
    out = []
    rs274, toolpath = reading_of(program, args.node_modules)
    drawing = drawing_reading.convert(args.xphost, program, args.option)
    if drawing.status not in (0, 3):
        return False, ["FAIL %s: the converter failed: %s" % (name, drawing.summary)], 0, 0
    passed, counted, agreeing = True, 0, 0
    if rs274.refused:
        out.append("%s: rs274 refuses it: %s" % (name, rs274.refused))
        if rs274.moves:
            out.append("  up to there " + agreement_text(rs274, drawing)[3])
        if toolpath is not None:
            out.append("  " + agreement_text(toolpath, drawing)[3])
        else:
            out.append("  gcode-toolpath: not there or could not read it")
    else:
        share, counted, agreeing, text = agreement_text(rs274, drawing)
        passed = share >= args.threshold
        out.append("%s%s: %s" % ("" if passed else "FAIL ", name, text))
    reach = label_reach(drawing)
    if reach is not None:
        over = args.label_margin is not None and reach > args.label_margin
        passed = passed and not over
        heights = sorted({round(t[2], 6) for t in drawing.texts})
        out.append("  %slabels %s high reach %.1f%% beyond the toolpath's box; "
                   "%.0f%% overlap the next" % ("FAIL " if over else "",
                                                "/".join("%g" % h for h in heights[:3]), reach,
                                                overlapping(drawing)))
    return passed, out, counted, agreeing


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--xphost", required=True)
    parser.add_argument("--threshold", type=float, default=0.0,
                        help="%% of rs274's feed moves a program's drawing must hold")
    parser.add_argument("--overall", type=float, default=0.0,
                        help="%% of the feed moves of all programs rs274 reads")
    parser.add_argument("--label-margin", type=float, default=None,
                        help="%% of the toolpath's box the labels may reach beyond it")
    parser.add_argument("--option", action="append", default=[],
                        help="an option for the converter (--option=--divisor=1)")
    parser.add_argument("--node-modules", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "node_modules"))
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    totals = [0, 0]
    passed = True
    with concurrent.futures.ProcessPoolExecutor(WORKERS) as pool:
        checks = [pool.submit(check_program, p, args) for p in programs(args.paths)]
        for check in checks:
            fine, lines, counted, agreeing = check.result()
            print("\n".join(lines), flush=True)
            passed = passed and fine
            totals[0] += counted
            totals[1] += agreeing
    if totals[0]:
        share = 100.0 * totals[1] / totals[0]
        below = share < args.overall
        passed = passed and not below
        print("%sover every program rs274 reads: %d of %d feed moves agree (%.2f%%)" % (
            "FAIL " if below else "", totals[1], totals[0], share))
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
