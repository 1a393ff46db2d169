"""Whether a drawing holds a reference reader's feed moves.

A move agrees when both its ends are end points of the drawing's feed
curves and every point along it (its ends, its middle and quarters; for an
arc a point every few degrees) lies on one of those curves, all within the
tolerance. Both sides are projected on XY, so a move of another plane is
found however the converter splits it, as long as its path is drawn. A move
whose projection is a point (a plunge, a Z-only feed) has nothing to be
drawn and is counted apart.
"""

import math
from collections import defaultdict

# Points taken along a straight move besides its ends.
LINE_FRACTIONS = (0.25, 0.5, 0.75)
# A curve spread over more cells than this is looked at for every point.
MOST_CELLS = 4096
# The cells of the grid, along the larger side of the drawing.
GRID_CELLS = 1024


def tolerance_for(drawing, reference_moves):
    """What a 32-bit float of the drawing's size, and a reader that prints
    four decimals, may be apart: 2e-4 plus 4e-6 of the largest coordinate;
    each move may add its own slack to it."""
    largest = 1.0
    for move in reference_moves:
        for p in (move.start, move.end):
            largest = max(largest, abs(p[0]), abs(p[1]))
    return 2e-4 + 4e-6 * largest


def on_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def arc_sweep(sweep):
    """A stored sweep of 0 is a full turn: the files and pictures show the
    arc whose end angle is its start angle as a whole circle."""
    return 360.0 if sweep == 0 else sweep


def on_arc(p, arc):
    cx, cy, r, start, sweep = arc
    sweep = arc_sweep(sweep)
    angle = math.degrees(math.atan2(p[1] - cy, p[0] - cx))
    if (angle - start) % 360.0 <= sweep:
        return abs(math.hypot(p[0] - cx, p[1] - cy) - r)
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (start, start + sweep)]
    return min(math.hypot(p[0] - e[0], p[1] - e[1]) for e in ends)


def arc_box(arc):
    cx, cy, r, start, sweep = arc
    sweep = arc_sweep(sweep)
    angles = [start, start + sweep] + [q for q in range(0, 720, 90) if start < q < start + sweep]
    xs = [cx + r * math.cos(math.radians(a)) for a in angles]
    ys = [cy + r * math.sin(math.radians(a)) for a in angles]
    return min(xs), min(ys), max(xs), max(ys)


class CurveIndex:
    """The drawing's feed curves and their end points in a grid of cells."""

    def __init__(self, drawing, tolerance):
        self.tol = tolerance
        side = max(drawing.extents.side(), tolerance)
        self.cell = max(side / GRID_CELLS, 4 * tolerance)
        self.cells = defaultdict(list)
        self.everywhere = []
        self.ends = defaultdict(list)
        for a, b in drawing.segments:
            box = (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1]))
            self.insert(box, lambda p, a=a, b=b: on_segment(p, a, b))
        for arc in drawing.arcs:
            self.insert(arc_box(arc), lambda p, arc=arc: on_arc(p, arc))
        for p in drawing.ends:
            self.ends[self.key(p)].append(p)

    def key(self, p):
        return (math.floor(p[0] / self.cell), math.floor(p[1] / self.cell))

    def insert(self, box, distance):
        t = self.tol
        (i0, j0), (i1, j1) = self.key((box[0] - t, box[1] - t)), self.key((box[2] + t, box[3] + t))
        if (i1 - i0 + 1) * (j1 - j0 + 1) > MOST_CELLS:
            self.everywhere.append(distance)
            return
        for i in range(i0, i1 + 1):
            for j in range(j0, j1 + 1):
                self.cells[(i, j)].append(distance)

    def around(self, grid, p, tol):
        """What `grid` holds in the cells within `tol` of p, beyond the
        index's own tolerance that the curves' cells allow for."""
        i, j = self.key(p)
        k = math.ceil(max(0.0, tol - self.tol) / self.cell) + (grid is self.ends)
        for di in range(-k, k + 1):
            for dj in range(-k, k + 1):
                yield from grid.get((i + di, j + dj), [])

    def on_a_curve(self, p, tol):
        return (any(d(p) <= tol for d in self.around(self.cells, p, tol))
                or any(d(p) <= tol for d in self.everywhere))

    def at_an_end(self, p, tol):
        return any(math.hypot(p[0] - e[0], p[1] - e[1]) <= tol
                   for e in self.around(self.ends, p, tol))


def points_along(move):
    if move.kind == "arc":
        return move.points
    a, b = move.start, move.end
    inner = [(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t) for t in LINE_FRACTIONS]
    return [a] + inner + [b]


def is_a_point(move, tolerance):
    return all(math.hypot(p[0] - move.start[0], p[1] - move.start[1]) <= tolerance
               for p in points_along(move))


def match(drawing, moves, tolerance):
    """(agreeing, missed, points): the moves the drawing holds, the ones it
    doesn't, and the number of moves whose projection is a point."""
    index = CurveIndex(drawing, tolerance)
    agreeing, missed, points = 0, [], 0
    for move in moves:
        tol = tolerance + move.slack
        if is_a_point(move, tolerance):
            points += 1
        elif (index.at_an_end(move.start, tol) and index.at_an_end(move.end, tol)
              and all(index.on_a_curve(p, tol) for p in points_along(move))):
            agreeing += 1
        else:
            missed.append(move)
    return agreeing, missed, points
