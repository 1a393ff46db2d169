"""What the converter drew of a program: its feed moves as curves, the
extents of everything but the line-number texts, and the texts' boxes.

The converter is run twice on the program: to the text dump (`--out
x.txt`), whose numbers are the 32-bit floats of the records written in
full, for the geometry; and to DXF, for the texts' heights, which the dump
does not give. The DXF's TEXT entities are read straight from its group
codes: that is all that is needed of it.
"""

import math
import os
import re
import subprocess
import tempfile
from dataclasses import dataclass, field

RAPID_STYLE = 6
# A text is as wide as this part of its height a character; it reaches
# half its height below its insertion point and its height above (as the
# host frames texts).
CHAR_WIDTH = 0.7

NUMBER = r"(-?[0-9.]+(?:e[-+]?[0-9]+)?|-?inf|nan)"
LINE = re.compile(r"^#\d+ line .* style (\d+) from %s %s to %s %s" % ((NUMBER,) * 4))
ARC = re.compile(r"^#\d+ arc .* center %s %s radius %s start %s sweep %s" % ((NUMBER,) * 5))
POLYLINE = re.compile(r"^#\d+ polyline .* style (\d+) closed \d+ spans \S+ nodes \d+:(.*)$")
CIRCLE = re.compile(r"^#\d+ circle .* center %s %s radius %s" % ((NUMBER,) * 3))
POINT = re.compile(r"^#\d+ point .* at %s %s" % ((NUMBER,) * 2))


@dataclass
class Box:
    x0: float = math.inf
    y0: float = math.inf
    x1: float = -math.inf
    y1: float = -math.inf

    def add(self, x, y):
        if math.isfinite(x) and math.isfinite(y):
            self.x0, self.y0 = min(self.x0, x), min(self.y0, y)
            self.x1, self.y1 = max(self.x1, x), max(self.y1, y)

    def empty(self):
        return self.x0 > self.x1

    def side(self):
        return 0.0 if self.empty() else max(self.x1 - self.x0, self.y1 - self.y0)


@dataclass
class Drawing:
    segments: list = field(default_factory=list)  # ((x0, y0), (x1, y1)) of feed lines
    arcs: list = field(default_factory=list)  # (cx, cy, r, start_deg, sweep_deg)
    ends: list = field(default_factory=list)  # the end points of every feed curve
    extents: Box = field(default_factory=Box)  # of every entity but the texts
    texts: list = field(default_factory=list)  # (x, y, height, characters)
    summary: str = ""
    status: int = 0


def arc_end(cx, cy, r, degrees):
    a = math.radians(degrees)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def add_dump_line(drawing, text):
    m = LINE.match(text)
    if m:
        a, b = (float(m[2]), float(m[3])), (float(m[4]), float(m[5]))
        drawing.extents.add(*a)
        drawing.extents.add(*b)
        if int(m[1]) != RAPID_STYLE:
            drawing.segments.append((a, b))
            drawing.ends += [a, b]
        return
    m = ARC.match(text)
    if m:
        cx, cy, r, start, sweep = (float(v) for v in m.groups())
        drawing.arcs.append((cx, cy, r, start, sweep))
        steps = 64
        for i in range(steps + 1):
            drawing.extents.add(*arc_end(cx, cy, r, start + sweep * i / steps))
        drawing.ends += [arc_end(cx, cy, r, start), arc_end(cx, cy, r, start + sweep)]
        return
    m = POINT.match(text)
    if m:
        drawing.extents.add(float(m[1]), float(m[2]))
        return
    m = CIRCLE.match(text)
    if m:
        cx, cy, r = (float(v) for v in m.groups())
        drawing.extents.add(cx - r, cy - r)
        drawing.extents.add(cx + r, cy + r)
        return
    m = POLYLINE.match(text)
    if m:
        values = [float(v) for v in re.findall(NUMBER, m[2].split(" (")[0])]
        nodes = list(zip(values[0::2], values[1::2]))
        for node in nodes:
            drawing.extents.add(*node)
        if int(m[1]) != RAPID_STYLE:
            drawing.segments += list(zip(nodes, nodes[1:]))
            drawing.ends += nodes


def dxf_texts(path):
    """(x, y, height, characters) of each TEXT entity of a DXF file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        pairs = f.read().splitlines()
    texts, current = [], None
    for i in range(0, len(pairs) - 1, 2):
        code, value = pairs[i].strip(), pairs[i + 1].strip()
        if code == "0":
            if current is not None:
                texts.append((current.get("10", 0.0), current.get("20", 0.0),
                              current.get("40", 0.0), current.get("1", 0)))
            current = {} if value == "TEXT" else None
        elif current is not None and code in ("10", "20", "40"):
            current[code] = float(value)
        elif current is not None and code == "1":
            current["1"] = len(value)
    return texts


def text_box(x, y, height, characters):
    return (x, y - height / 2, x + CHAR_WIDTH * height * characters, y + height)


def convert(xphost, program, options):
    """The converter's drawing of the program, with `options` before it."""
    folder = tempfile.mkdtemp(prefix="drawing-")
    drawing = Drawing()
    try:
        dump, dxf = os.path.join(folder, "x.txt"), os.path.join(folder, "x.dxf")
        for out in (dump, dxf):
            run = subprocess.run([xphost] + options + ["--import", program, "--out", out],
                                 capture_output=True, text=True, errors="replace",
                                 stdin=subprocess.DEVNULL)
            drawing.summary, drawing.status = run.stderr.strip(), run.returncode
            if not os.path.exists(out):
                return drawing
        with open(dump, encoding="utf-8", errors="replace") as f:
            for text in f:
                add_dump_line(drawing, text)
        drawing.texts = dxf_texts(dxf)
    finally:
        for name in ("x.txt", "x.dxf"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        os.rmdir(folder)
    return drawing
