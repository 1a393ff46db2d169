#!/usr/bin/python3
"""DXF drawings both ways, checked by an independent reader (ezdxf).

For an R12 and an R2018 drawing that ezdxf writes here, with every entity
kind the host reads, two layers, and a block with a nested block inside:
xphost opens it, dumps it and saves it again. The dump must hold what each
kind becomes (curves as polylines within the chord tolerance, block
references expanded), the transcript must say what was skipped, and the
saved file must read back in ezdxf with a clean audit, the layer names and
the header's extents.

usage: roundtrip.py XPHOST
"""
import math
import os
import subprocess
import sys
import tempfile

import ezdxf
from ezdxf import recover

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def make_drawing(path, version):
    doc = ezdxf.new(version)
    doc.layers.add("CONTOUR", color=1)
    doc.layers.add("HOLES", color=5)
    doc.layers.add("FROZEN", color=3).freeze()
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "CONTOUR"})
    msp.add_circle((50, 50), 10, dxfattribs={"layer": "HOLES"})
    msp.add_point((7, 7), dxfattribs={"layer": "FROZEN"})
    msp.add_arc((0, 0), 30, 0, 90)
    msp.add_point((5, 5))
    msp.add_text("hello", dxfattribs={"height": 2.5}).set_placement((10, 10))
    inner = doc.blocks.new("INNER")
    inner.add_line((0, 0), (10, 10))
    outer = doc.blocks.new("OUTER")
    outer.add_circle((0, 0), 5)
    outer.add_blockref("INNER", (20, 0))
    msp.add_blockref("OUTER", (60, 20), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
    if version == "R12":
        msp.add_polyline2d([(0, 0), (50, 0), (50, 50)])
    else:
        msp.add_lwpolyline([(0, 80, 0.5), (40, 80, 0), (40, 100, 0)], format="xyb")
        msp.add_ellipse((70, 70), major_axis=(20, 0), ratio=0.5)
        msp.add_open_spline([(0, 20), (10, 40), (30, 10), (50, 30)])
        msp.add_mtext("first\\Psecond {\\fArial|b1;bold}", dxfattribs={"char_height": 2})
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)])
        msp.add_solid([(0, 0), (5, 0), (5, 5)])
        msp.add_3dface([(0, 0, 0), (5, 0, 0), (5, 5, 0)])
    doc.saveas(path)
    return doc


def run(xphost, folder, session):
    path = os.path.join(folder, "s.session")
    with open(path, "w") as f:
        f.write(session)
    done = subprocess.run([xphost, path], cwd=folder, capture_output=True, text=True)
    return done.returncode, done.stdout


def dump_lines(transcript):
    return [l for l in transcript.splitlines() if l.startswith("#")]


def polylines(dump):
    out = []
    for line in dump:
        if " polyline " not in line:
            continue
        nodes = line.split(":", 1)[1].strip()
        pts = [tuple(map(float, p.split())) for p in nodes.split(",")]
        out.append(pts)
    return out


def distance_to(points, curve):
    """The largest distance of the points from the densely sampled curve."""
    worst = 0
    for p in points:
        worst = max(worst, min(math.dist(p, c) for c in curve))
    return worst


def check_version(xphost, folder, version):
    source = os.path.join(folder, f"drawing_{version}.dxf")
    doc = make_drawing(source, version)
    status, transcript = run(xphost, folder,
                             f"open drawing_{version}.dxf\ndump\nsave saved_{version}.dxf\n")
    check(status == 0, f"{version}: xphost exit status {status}:\n{transcript}")
    dump = dump_lines(transcript)
    kinds = {}
    for line in dump:
        kind = line.split()[1]
        kinds[kind] = kinds.get(kind, 0) + 1
    # The line, the line of INNER through both references; the circle, the
    # arc, OUTER's circle; the point; the text (MTEXT: one a line).
    want = {"line": 2, "circle": 2, "arc": 1, "point": 2}
    want["text"] = 1 if version == "R12" else 3
    want["polyline"] = 1 if version == "R12" else 3
    for kind, n in want.items():
        check(kinds.get(kind, 0) == n, f"{version}: {kinds.get(kind, 0)} {kind}s, expected {n}")
    if version != "R12":
        for kind in ("HATCH", "SOLID", "3DFACE"):
            check(f"skipped 1 {kind}" in transcript, f"{version}: no 'skipped 1 {kind}'")
        check('"second bold"' in transcript, f"{version}: MTEXT codes not removed")
        # The block references: INNER's line through both of them, as ezdxf
        # places it.
        ref = [e for e in doc.modelspace() if e.dxftype() == "INSERT"][0]
        placed = [v for v in ref.virtual_entities() if v.dxftype() == "INSERT"][0]
        line = [v for v in placed.virtual_entities() if v.dxftype() == "LINE"][0]
        a, b = line.dxf.start, line.dxf.end
        exploded = [l for l in dump if " line " in l][1].split()
        got = tuple(float(exploded[i]) for i in (9, 10, 12, 13))
        check(max(abs(g - w) for g, w in zip(got, (a.x, a.y, b.x, b.y))) < 1e-4,
              f"{version}: the nested block's line at {got}, ezdxf places it at {a}, {b}")
        # Curves within the tolerance: 1/10000 of the extent.
        extent = max(130, 130)
        tolerance = extent * 1e-4 * 1.05
        ellipse = [e for e in doc.modelspace() if e.dxftype() == "ELLIPSE"][0]
        spline = [e for e in doc.modelspace() if e.dxftype() == "SPLINE"][0]
        true_ellipse = [tuple(v)[:2] for v in ellipse.vertices(
            [i * 2 * math.pi / 20000 for i in range(20000)])]
        true_spline = [tuple(v)[:2] for v in spline.construction_tool().approximate(20000)]
        shapes = polylines(dump)
        for name, true in (("ellipse", true_ellipse), ("spline", true_spline)):
            near = [p for p in shapes if distance_to(p[:3], true) < 1]
            check(bool(near), f"{version}: no polyline along the {name}")
            if near:
                p = near[0]
                mids = [((x0 + x1) / 2, (y0 + y1) / 2) for (x0, y0), (x1, y1) in zip(p, p[1:])]
                worst = distance_to(mids[::max(1, len(mids) // 40)], true)
                check(worst <= tolerance, f"{version}: the {name}'s chords stray {worst:.6f}")

    saved, auditor = recover.readfile(os.path.join(folder, f"saved_{version}.dxf"))
    audit = saved.audit()
    fixes = list(auditor.fixes) + list(audit.fixes)
    errors = list(auditor.errors) + list(audit.errors)
    check(not fixes and not errors,
          f"{version}: the audit of the saved file: " +
          "; ".join(e.message for e in fixes + errors))
    names = {layer.dxf.name for layer in saved.layers}
    check({"CONTOUR", "HOLES", "FROZEN"} <= names, f"{version}: layer names {sorted(names)}")
    check(saved.layers.get("FROZEN").is_frozen(), f"{version}: the frozen layer came back thawed")
    check(saved.layers.get("CONTOUR").color == 1 and saved.layers.get("HOLES").color == 5,
          f"{version}: layer colours lost")
    back = {}
    for e in saved.modelspace():
        back[e.dxftype()] = back.get(e.dxftype(), 0) + 1
    check(back.get("LINE") == 2 and back.get("CIRCLE") == 2 and back.get("ARC") == 1,
          f"{version}: read back {back}")
    lo, hi = saved.header.get("$EXTMIN"), saved.header.get("$EXTMAX")
    check(lo is not None and hi is not None and hi[0] > lo[0] and hi[1] > lo[1],
          f"{version}: header extents {lo} {hi}")
    check(saved.header.get("$LTSCALE", 0) > 0, f"{version}: no $LTSCALE")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    xphost = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        for version in ("R12", "R2018"):
            check_version(xphost, folder, version)
    if failures:
        sys.exit(1)
    print("PASS R12 and R2018 drawings open, save and read back")


if __name__ == "__main__":
    main()
