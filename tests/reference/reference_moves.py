"""The feed moves of an NC program as an independent reader makes them.

Two readers: LinuxCNC's interpreter (`rs274 -g`, the stand-alone one that
prints every canonical call), and the gcode-toolpath package of the bench
(through toolpath_moves.js) for the programs rs274 refuses.

A move is a Move: its source line, its start and end projected on XY, and
for arcs the points along it, projected too. Coordinates are in the units
the program works in first (G20 inches, G21 or nothing millimetres), and
they are where the controller puts them with its G92 offset applied and
its G54 to G59 offsets left out: the drawing of a converter that knows no
work offsets.
"""

import math
import os
import re
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field

MM_PER_INCH = 25.4
# A tool table with every pocket a program may name (rs274 refuses a tool
# change to a tool it doesn't know), each of diameter 0: cutter
# compensation (G41, G42) then keeps the programmed path, which is what
# the drawing shows.
TOOL_NUMBERS = range(0, 100)
# Arcs are followed by a point every so many degrees of their turn.
ARC_STEP_DEGREES = 5.0
RS274_TIMEOUT_SECONDS = 120
# rs274 now and then dies of a signal on its way out of a program it
# refuses, or fails without a word; it is run again then, up to so many
# times in all.
RS274_TRIES = 3

CALL = re.compile(r"^\s*\d+ N(?:\.\.\.\.\.|(\d+))\s*([A-Z_0-9]+)\((.*)\)\s*$")
# The start of a block, where an N word goes: blanks, a block delete.
BLOCK_START = re.compile(rb"^([ \t]*/?[ \t]*)(?:[nN][ \t]*\d+)?")


@dataclass
class Move:
    line: int  # the program's line, from 1
    kind: str  # "line" or "arc"
    start: tuple
    end: tuple
    points: list = field(default_factory=list)  # along it, ends included
    slack: float = 0.0  # what the move's own numbers add to the tolerance


@dataclass
class Reading:
    reader: str  # "rs274" or "gcode-toolpath"
    moves: list
    units: str  # "mm" or "in"
    refused: str = ""  # why the reader stopped, and where; empty when it read all


# ---- rs274 -----------------------------------------------------------------


def numbered_copy(program, path):
    """Writes the program with each block's N word set to its line number,
    so that rs274's calls name the line they came from. Lines of a single
    '%' stay as they are: they mark the program's ends."""
    with open(program, "rb") as f:
        lines = f.read().split(b"\n")
    out = []
    for number, text in enumerate(lines, 1):
        if text.strip() == b"%" or not text.strip():
            out.append(text)
            continue
        out.append(BLOCK_START.sub(lambda m: m.group(1) + b"N%d " % number, text, count=1))
    with open(path, "wb") as f:
        f.write(b"\n".join(out))


def said_anything(stderr):
    return any(t.strip() and t.strip() != "executing" for t in stderr.splitlines())


def run_rs274(program):
    """rs274's output and its exit status, run on a numbered copy of the
    program with a fresh tool table and parameter file (rs274 writes its
    parameters back, so a file shared between runs would carry G92 and G10
    from one program to the next)."""
    folder = tempfile.mkdtemp(prefix="reference-")
    try:
        tools = os.path.join(folder, "tools.tbl")
        with open(tools, "w") as f:
            for t in TOOL_NUMBERS:
                f.write("T%d P%d D0 Z0 ;\n" % (t, t if t else 100))
        params = os.path.join(folder, "params.var")
        numbered = os.path.join(folder, "program.ngc")
        numbered_copy(program, numbered)
        for _ in range(RS274_TRIES):
            open(params, "w").close()
            run = subprocess.run(["rs274", "-t", tools, "-v", params, "-g", numbered],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 errors="replace", timeout=RS274_TIMEOUT_SECONDS, cwd=folder)
            if run.returncode == 0 or run.returncode > 0 and said_anything(run.stderr):
                break
        return run.stdout, run.stderr, run.returncode
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def numbers(args):
    return [float(a) for a in args.split(",")]


def arc_points(centre, radii, start_angle, sweep, height_at):
    """Points along an arc in its plane: (u, v, w) with w along the axis
    growing linearly from the start to the end (a helix), and the radius
    too, from the start's to the end's, where the program's centre is not
    quite as far from both (a spiral, as the controller moves)."""
    steps = max(2, int(math.ceil(abs(math.degrees(sweep)) / ARC_STEP_DEGREES)))
    out = []
    for i in range(steps + 1):
        a, t = start_angle + sweep * i / steps, i / steps
        r = radii[0] + (radii[1] - radii[0]) * t
        out.append((centre[0] + r * math.cos(a), centre[1] + r * math.sin(a), height_at(t)))
    return out


def arc_slack(centre, radii):
    """The tolerance an arc adds: how far its end lies off its start's circle
    (a drawn arc keeps one radius), and what a 32-bit float of its centre
    and radius may be off (4e-6 of them, the size of a few of its steps)."""
    return abs(radii[1] - radii[0]) + 4e-6 * max(abs(centre[0]), abs(centre[1]), radii[0])


def arc_in_plane(start, end, centre, rotation):
    """Start angle, sweep and radii (at the start and the end) of an arc
    from (u, v) start and end and its centre; rotation as ARC_FEED gives
    it: its sign the direction
    (positive counter-clockwise), each unit beyond 1 one more full turn."""
    a0 = math.atan2(start[1] - centre[1], start[0] - centre[0])
    a1 = math.atan2(end[1] - centre[1], end[0] - centre[0])
    turn = 2 * math.pi
    if rotation > 0:
        sweep = (a1 - a0) % turn
        if sweep < 1e-9:
            sweep = turn
        sweep += turn * (rotation - 1)
    else:
        sweep = -((a0 - a1) % turn)
        if sweep > -1e-9:
            sweep = -turn
        sweep -= turn * (-rotation - 1)
    return a0, sweep, (math.hypot(start[0] - centre[0], start[1] - centre[1]),
                       math.hypot(end[0] - centre[0], end[1] - centre[1]))


# For each plane: which of X, Y, Z are ARC_FEED's first and second axes and
# its axis (the indices into a point (x, y, z)).
PLANE_AXES = {"XY": (0, 1, 2), "YZ": (1, 2, 0), "XZ": (2, 0, 1)}


def unit_factor(source, target):
    """What a length in `source` units is in `target` units."""
    if source == target:
        return 1.0
    return MM_PER_INCH if source == "in" else 1 / MM_PER_INCH


class Rs274Machine:
    """Follows rs274's canonical calls and keeps the feed moves.

    rs274 gives every point in the program's coordinates of the moment: in
    the units last chosen, less the G92 offset and the active work offset.
    The drawing's coordinates add the G92 offset back and leave the work
    offset out, in the units of the first move. A move starts where the
    last one ended in the drawing, as it does in a drawing that knows no
    work offsets."""

    def __init__(self):
        self.position = (0.0, 0.0, 0.0)  # in the program's coordinates of the moment
        self.drawn_at = (0.0, 0.0)  # where the last move ended in the drawing
        self.plane = "XY"
        self.units = "mm"  # of the calls, as the last USE_LENGTH_UNITS says
        self.first_units = None  # of the drawing: those in force at the first move
        self.g92 = (0.0, 0.0, 0.0)  # in the calls' units
        self.g5x = (0.0, 0.0, 0.0)
        self.moves = []

    def drawn(self, point):
        s = unit_factor(self.units, self.first_units or self.units)
        return ((point[0] + self.g92[0]) * s, (point[1] + self.g92[1]) * s)

    def call(self, line, name, args):
        handler = getattr(self, "on_" + name, None)
        if handler:
            handler(line, args)

    def on_USE_LENGTH_UNITS(self, line, args):
        units = "in" if "INCHES" in args else "mm"
        s = unit_factor(self.units, units)
        self.position, self.g92, self.g5x = (tuple(v * s for v in p) for p in
                                             (self.position, self.g92, self.g5x))
        self.units = units

    def on_SELECT_PLANE(self, line, args):
        self.plane = args.replace("CANON_PLANE_", "").strip()

    def shift(self, old, new):
        """The position in the program's coordinates once an offset changes."""
        self.position = tuple(p - (n - o) for p, o, n in zip(self.position, old, new))

    def on_SET_G92_OFFSET(self, line, args):
        new = tuple(numbers(args)[:3])
        self.shift(self.g92, new)
        self.g92 = new

    def on_SET_G5X_OFFSET(self, line, args):
        new = tuple(numbers(args)[1:4])
        self.shift(self.g5x, new)
        self.g5x = new

    def moved_to(self, end):
        if self.first_units is None:
            self.first_units = self.units
        start = self.drawn_at
        self.position, self.drawn_at = end, self.drawn(end)
        return start, self.drawn_at

    def on_STRAIGHT_TRAVERSE(self, line, args):
        self.moved_to(tuple(numbers(args)[:3]))

    def on_STRAIGHT_FEED(self, line, args):
        a, b = self.moved_to(tuple(numbers(args)[:3]))
        self.moves.append(Move(line, "line", a, b, [a, b]))

    on_STRAIGHT_PROBE = on_STRAIGHT_FEED

    def on_ARC_FEED(self, line, args):
        v = numbers(args)
        first, second, axis = PLANE_AXES.get(self.plane, PLANE_AXES["XY"])
        end = [0.0, 0.0, 0.0]
        end[first], end[second], end[axis] = v[0], v[1], v[5]
        p = self.position
        a0, sweep, radii = arc_in_plane((p[first], p[second]), (v[0], v[1]), (v[2], v[3]),
                                        int(v[4]))
        w0, w1 = p[axis], v[5]
        along = arc_points((v[2], v[3]), radii, a0, sweep, lambda t: w0 + (w1 - w0) * t)
        points = []
        for u, w, h in along:
            q = [0.0, 0.0, 0.0]
            q[first], q[second], q[axis] = u, w, h
            points.append(self.drawn(q))
        start, stop = self.moved_to(tuple(end))
        # The ends exactly where the moves meet, not where the circle puts them.
        points[0], points[-1] = start, stop
        scale = unit_factor(self.units, self.first_units)
        slack = arc_slack((v[2], v[3]), radii) * scale
        self.moves.append(Move(line, "arc", start, stop, points, slack))


# What rs274 says of a program that has no M2, M30 or closing '%' when it
# has read every block of it: a complaint about the file's end, not about
# what it cuts.
NO_PROGRAM_END = "File ended with no percent sign or program end"
NUMBERED = re.compile(r"^([ \t]*/?[ \t]*)N\d+ ")


def read_rs274(program):
    """The program as rs274 reads it: a Reading, whose `refused` says where
    and why rs274 stopped short (its moves up to there are kept)."""
    stdout, stderr, status = run_rs274(program)
    machine = Rs274Machine()
    for text in stdout.splitlines():
        m = CALL.match(text)
        if m:
            machine.call(int(m.group(1) or 0), m.group(2), m.group(3))
    said = [t.strip() for t in stderr.splitlines() if t.strip() and t.strip() != "executing"]
    refused = ""
    if status != 0 and not (said and said[0] == NO_PROGRAM_END):
        why = said[0] if said else ("killed by signal %d" % -status if status < 0
                                    else "exit status %d without a word" % status)
        where = ", at '%s'" % NUMBERED.sub(r"\1", said[-1]) if len(said) > 1 else ""
        last = machine.moves[-1].line if machine.moves else 0
        refused = "%s%s (its last feed move at line %d)" % (why, where, last)
    return Reading("rs274", machine.moves, machine.first_units or "mm", refused)


# ---- gcode-toolpath -----------------------------------------------------------

TOOLPATH_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "toolpath_moves.js")


def toolpath_available(node_modules):
    return bool(shutil.which("node")) and os.path.isdir(os.path.join(node_modules, "gcode-toolpath"))


def read_toolpath(program, node_modules):
    """The program as gcode-toolpath reads it. It knows no offsets; its units
    are the program's as written. None when it could not read it."""
    run = subprocess.run(["node", TOOLPATH_SCRIPT, node_modules, program], capture_output=True,
                         text=True, timeout=RS274_TIMEOUT_SECONDS)
    if run.returncode != 0:
        return None
    moves, units = [], "mm"
    for text in run.stdout.splitlines():
        f = text.split()
        if not f:
            continue
        if f[0] == "units":
            units = f[1]
        elif f[0] == "line":
            a, b = (float(f[2]), float(f[3])), (float(f[5]), float(f[6]))
            moves.append(Move(int(f[1]), "line", a, b, [a, b]))
        elif f[0] == "arc":
            moves.append(toolpath_arc(f))
    return Reading("gcode-toolpath", moves, units)


def toolpath_arc(f):
    """An arc line of toolpath_moves.js: line, plane, direction, then start,
    end and centre as x y z each."""
    line, plane, ccw = int(f[1]), f[2], f[3] == "ccw"
    v = [float(x) for x in f[4:13]]
    start, end, centre = v[0:3], v[3:6], v[6:9]
    first, second, axis = PLANE_AXES[plane]
    a0, sweep, radii = arc_in_plane((start[first], start[second]), (end[first], end[second]),
                                (centre[first], centre[second]), 1 if ccw else -1)
    along = arc_points((centre[first], centre[second]), radii, a0, sweep,
                       lambda t: start[axis] + (end[axis] - start[axis]) * t)
    points = []
    for u, w, h in along:
        q = [0.0, 0.0, 0.0]
        q[first], q[second], q[axis] = u, w, h
        points.append((q[0], q[1]))
    points[0], points[-1] = (start[0], start[1]), (end[0], end[1])
    slack = arc_slack((centre[first], centre[second]), radii)
    return Move(line, "arc", points[0], points[-1], points, slack)
