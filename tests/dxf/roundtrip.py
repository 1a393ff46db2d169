#!/usr/bin/python3
"""DXF drawings both ways, checked by an independent reader (ezdxf).

For an R12 and an R2018 drawing that ezdxf writes here, with every entity
kind the host reads, two layers, and a block with a nested block inside:
xphost opens it, dumps it and saves it again. The dump must hold what each
kind becomes (curves as polylines within the chord tolerance, block
references expanded), the transcript must say what was skipped, and the
saved file must read back in ezdxf with a clean audit, the layer names and
the header's extents.

Then what a draftsman reuses: texts spanning Latin-1, Greek, Cyrillic and
CJK in every code page and version come back as ezdxf read them first, the
special codes and MTEXT stacking read; empty layers, linetypes, lineweights
and the units come back; dimensions and leaders are drawn, and so are entities a mirror left in a
plane seen from below; a converted
program stands on its named layers, in millimetres.

usage: roundtrip.py XPHOST [EXAMPLES]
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


def read_back(path):
    """The file as ezdxf reads it (its \\U+XXXX escapes decoded), audited."""
    doc, auditor = recover.readfile(path)
    audit = doc.audit()
    problems = list(auditor.fixes) + list(audit.fixes) + list(auditor.errors) + list(audit.errors)
    return doc, "; ".join(e.message for e in problems)


def round_trip(xphost, folder, name, also=""):
    """Opens NAME.dxf, dumps it, saves it as back_NAME.dxf; the transcript."""
    status, transcript = run(xphost, folder,
                             f"open {name}.dxf\ndump\nsave back_{name}.dxf\n{also}")
    check(status == 0, f"{name}: xphost exit status {status}:\n{transcript}")
    return transcript


# Every script a CAD draftsman may meet, and the signs ezdxf writes as they
# are (code page 1252 holds them) or as \U+XXXX escapes.
WORLD = "Ø 4 ° é ß £ € ×÷²³ αβγ Ωμ Привет ЖЯ 日本語 漢字"
TEXT_CASES = [  # version, $DWGCODEPAGE, text
    ("R2000", "ANSI_1252", WORLD),
    ("R2010", None, WORLD),  # UTF-8
    ("R2000", "ANSI_1251", "Привет ЖЯ ё № " + WORLD),
    ("R12", "ANSI_932", "日本語 漢字 ｱｲ ＡＢ 表示"),
    ("R2004", "ANSI_1253", "αβγ Ωμ άέ"),
]


def check_texts(xphost, folder):
    for i, (version, page, text) in enumerate(TEXT_CASES):
        name = f"text{i}"
        doc = ezdxf.new(version)
        if page:
            doc.header["$DWGCODEPAGE"] = page
        msp = doc.modelspace()
        msp.add_text(text).set_placement((0, 0))
        msp.add_text("%%d %%p %%c %%% 100%").set_placement((0, 5))
        if version != "R12":
            msp.add_mtext("B\\S^ 1;, \\S1#2;, \\U+2300").set_location((0, 10))
        doc.saveas(os.path.join(folder, name + ".dxf"))
        round_trip(xphost, folder, name, f"save back_{name}.svg\n")
        back, problems = read_back(os.path.join(folder, f"back_{name}.dxf"))
        check(not problems, f"{name}: the audit of the saved file: {problems}")
        check(back.header.get("$DWGCODEPAGE") == "ANSI_1252", f"{name}: no $DWGCODEPAGE ANSI_1252")
        if version != "R12":  # ezdxf's drawings are in metres: kept so
            check(back.header.get("$INSUNITS") == 6, f"{name}: $INSUNITS 6 (metres) lost")
        want = [text, "° ± Ø % 100%"]
        if version != "R12":
            want.append("B^1, 1/2, ⌀")
        got = [e.dxf.text for e in back.modelspace() if e.dxftype() == "TEXT"]
        check(got == want, f"{name} ({version}, {page}): read back {got}, expected {want}")
        with open(os.path.join(folder, f"back_{name}.svg"), encoding="utf-8") as f:
            svg = f.read()
        check(text in svg, f"{name}: the SVG does not show {text!r}")


def check_kept(xphost, folder):
    """Empty layers, linetypes, lineweights, units, dimensions, leaders."""
    doc = ezdxf.new("R2018", setup=True, units=1)  # in inches
    doc.layers.add("EMPTY", color=4, linetype="DASHED").freeze()
    doc.layers.add("HEAVY", color=2, lineweight=50)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "HEAVY", "lineweight": 35})
    msp.add_line((0, 10), (100, 10), dxfattribs={"layer": "HEAVY"})
    msp.add_linear_dim(base=(50, 30), p1=(0, 0), p2=(100, 0)).render()
    msp.add_radius_dim(center=(50, 60), radius=10, angle=45).render()
    msp.add_angular_dim_2l(base=(130, 30), line1=((100, 0), (150, 0)),
                           line2=((100, 0), (140, 40))).render()
    msp.add_leader([(0, 80), (20, 90), (40, 90)])
    doc.saveas(os.path.join(folder, "kept.dxf"))
    transcript = round_trip(xphost, folder, "kept")
    check("DIMENSION" not in transcript and "LEADER" not in transcript,
          f"kept: dimensions or leaders skipped:\n{transcript}")
    dims = [e for e in msp if e.dxftype() == "DIMENSION"]
    labels = [v.plain_text() for d in dims for v in d.virtual_entities() if v.dxftype() == "MTEXT"]
    check(len(labels) == 3, f"kept: ezdxf gives the dimensions' texts {labels}")
    block_lines = sum(1 for d in dims for v in d.virtual_entities() if v.dxftype() == "LINE")
    lines = [l for l in dump_lines(transcript) if " line " in l]
    check(len(lines) == 2 + block_lines, f"kept: {len(lines)} lines, expected 2 + {block_lines}")
    check(any(" polyline " in l and "0 80, 20 90, 40 90" in l for l in dump_lines(transcript)),
          "kept: the leader is not drawn")
    back, problems = read_back(os.path.join(folder, "back_kept.dxf"))
    check(not problems, f"kept: the audit of the saved file: {problems}")
    texts = [e.dxf.text for e in back.modelspace().query("TEXT")]
    check(sorted(texts) == sorted(labels), f"kept: the dimensions' texts {texts}, not {labels}")
    empty = back.layers.get("EMPTY") if back.layers.has_entry("EMPTY") else None
    check(empty is not None and empty.color == 4 and empty.dxf.linetype == "DASHED" and
          empty.is_frozen(), "kept: the empty layer lost its colour, linetype or frozen state")
    check(back.layers.get("HEAVY").dxf.lineweight == 50, "kept: the layer's lineweight lost")
    weights = sorted(e.dxf.lineweight for e in back.modelspace().query("LINE[layer=='HEAVY']"))
    check(weights == [-1, 35], f"kept: the lines' lineweights came back as {weights}")
    check(back.header.get("$INSUNITS") == 1 and back.header.get("$MEASUREMENT") == 0,
          "kept: not in inches")


def check_mirrored(xphost, folder):
    """Entities in a plane seen from below (extrusion -Z, as a mirror leaves
    them) stand where ezdxf places them in world coordinates."""
    doc = ezdxf.new("R2018", units=4)
    msp = doc.modelspace()
    down = {"extrusion": (0, 0, -1)}
    circle = msp.add_circle((20, 20), 3, dxfattribs=down)
    arc = msp.add_arc((30, 10), 5, 10, 100, dxfattribs=down)
    lwp = msp.add_lwpolyline([(0, 50, 0.4), (20, 50, 0), (20, 70, 0)], format="xyb",
                             dxfattribs=down)
    doc.blocks.new("ARM").add_line((0, 0), (10, 0))
    ref = msp.add_blockref("ARM", (40, 40), dxfattribs=dict(down, rotation=30))
    text = msp.add_text("mirrored", dxfattribs=down).set_placement((5, 5))
    arm = next(iter(ref.virtual_entities()))
    want = [circle.ocs().to_wcs(circle.dxf.center), arc.start_point, arc.end_point,
            *lwp.vertices_in_wcs(), arm.dxf.start, arm.dxf.end, text.ocs().to_wcs(text.dxf.insert)]
    doc.saveas(os.path.join(folder, "mirrored.dxf"))
    round_trip(xphost, folder, "mirrored")
    back, _ = read_back(os.path.join(folder, "back_mirrored.dxf"))
    got = []
    for e in back.modelspace():
        kind = e.dxftype()
        if kind == "ARC":
            got += [e.start_point, e.end_point]
        elif kind == "CIRCLE":
            got.append(e.dxf.center)
        elif kind == "LWPOLYLINE":
            got += list(e.vertices_in_wcs())
        elif kind == "LINE":
            got += [e.dxf.start, e.dxf.end]
        elif kind == "TEXT":
            got.append(e.dxf.insert)
    for point in want:
        check(min(math.dist(tuple(point)[:2], tuple(g)[:2]) for g in got) < 1e-3,
              f"mirrored: nothing drawn at {tuple(point)[:2]}")


def check_program(xphost, examples, folder):
    """A converted program: named layers, each entity's colour, millimetres."""
    program = os.path.join(examples, "drill.nc")
    outs = {}
    for layers in ("named", "flat"):
        outs[layers] = os.path.join(folder, f"drill_{layers}.dxf")
        done = subprocess.run([xphost, "--import", program, "--layers", layers, "-q",
                               "--out", outs[layers]], capture_output=True, text=True)
        check(done.returncode == 0, f"drill --layers {layers}: {done.stderr}")
    named, problems = read_back(outs["named"])
    flat, _ = read_back(outs["flat"])
    check(not problems, f"drill: the audit: {problems}")
    check(named.header.get("$INSUNITS") == 4 and named.header.get("$MEASUREMENT") == 1,
          "drill: not in millimetres")
    wanted = {"rapid": 8, "feed": 7, "labels": 3, "dots": 6, "holes": 5}
    got = {layer.dxf.name: layer.color for layer in named.layers
           if layer.dxf.name not in ("0", "Defpoints")}  # ezdxf adds Defpoints
    check(got == wanted, f"drill: layers {got}")
    def role(e):
        if e.dxftype() == "LINE":
            return "rapid" if e.dxf.linetype == "DASHED" else "feed"
        return {"ARC": "feed", "TEXT": "labels", "CIRCLE": "dots", "POINT": "holes"}[e.dxftype()]
    pairs = list(zip(named.modelspace(), flat.modelspace()))
    check(len(pairs) == len(flat.modelspace()) > 0, "drill: the entities differ in number")
    for e, f in pairs:
        check(e.dxf.layer == role(e) and f.dxf.layer == "0" and e.dxf.color == f.dxf.color,
              f"drill: {e.dxftype()} on {e.dxf.layer} colour {e.dxf.color}, flat {f.dxf.color}")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    xphost = os.path.abspath(sys.argv[1])
    examples = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
    with tempfile.TemporaryDirectory() as folder:
        for version in ("R12", "R2018"):
            check_version(xphost, folder, version)
        check_texts(xphost, folder)
        check_kept(xphost, folder)
        check_mirrored(xphost, folder)
        check_program(xphost, examples, folder)
    if failures:
        sys.exit(1)
    print("PASS drawings open, save and read back with their texts, layers, lineweights, "
          "units and dimensions; a program on its layers")


if __name__ == "__main__":
    main()
