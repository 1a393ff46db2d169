#!/usr/bin/python3
"""Our DXF in a second CAD program: LibreCAD's dxf2pdf, headless.

A converted program and a drawing that ezdxf writes and xphost opens and
saves again are printed by LibreCAD to PDF (at scale 1, the page's origin
at the drawing's, so that every print of a file puts its entities on the
same pixels), rasterised by pdftoppm and held against our PNG of the same
drawing: the boxes of their ink, cut into a coarse grid, must be inked in
the same cells. LibreCAD's PDF names no layers, so its layer list is read
from LibreCAD itself: each layer that holds entities, frozen in a copy of
our file, must take ink out of LibreCAD's print, and those layers must be
the ones ezdxf reads from the same file. The texts of every script must
print as LibreCAD prints the drawing that ezdxf wrote them into.

usage: librecad.py XPHOST EXAMPLES
"""
import os
import re
import subprocess
import sys
import tempfile

import ezdxf

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pictures"))
from check_pictures import read_png  # noqa: E402

failures = []
GRID = (16, 10)
DPI = 30


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def run(args, folder):
    done = subprocess.run(args, cwd=folder, capture_output=True, text=True, timeout=300)
    check(done.returncode == 0, f"{' '.join(args)}: exit {done.returncode}\n{done.stderr}")
    return done


def print_all(folder, names, options=()):
    """Every DXF through one LibreCAD run, each page as a grey PGM: ink sets."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=folder)
    out = os.path.join(folder, "pdf")
    os.makedirs(out, exist_ok=True)
    done = subprocess.run(["librecad", "dxf2pdf", "-m", *options, "-t", out] +
                          [n + ".dxf" for n in names],
                          cwd=folder, env=env, capture_output=True, text=True, timeout=300)
    check(done.returncode == 0, f"librecad dxf2pdf: exit {done.returncode}\n{done.stderr}")
    inks = {}
    for name in names:
        pdf = os.path.join(out, name + ".pdf")
        check(os.path.exists(pdf), f"LibreCAD printed no {name}.pdf:\n{done.stderr[-2000:]}")
        if not os.path.exists(pdf):
            continue
        run(["pdftoppm", "-gray", "-r", str(DPI), "-singlefile", pdf, os.path.join(out, name)],
            folder)
        inks[name] = read_pgm(os.path.join(out, name + ".pgm"))
    return inks


def read_pgm(path):
    data = open(path, "rb").read()
    fields = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():]
    return {(x, y) for y in range(height) for x in range(width) if pixels[y * width + x] < 160}


def png_ink(path):
    width, height, rows = read_png(path)
    background = rows[0][0]
    return {(x, y) for y in range(height) for x in range(width)
            if sum(abs(a - b) for a, b in zip(rows[y][x], background)) > 120}


def cells(ink, grid):
    """The grid cells of the ink's box that hold ink."""
    xs, ys = [p[0] for p in ink], [p[1] for p in ink]
    x0, y0, w, h = min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
    return {((x - x0) * grid[0] // w, (y - y0) * grid[1] // h) for x, y in ink}


def same_place(name, ours, theirs, grid=GRID, least=0.8):
    """The two prints, each cut to the box of its ink, inked in the same cells."""
    if not ours or not theirs:
        check(False, f"{name}: no ink ({len(ours)} pixels, {len(theirs)} in LibreCAD's)")
        return
    a, b = cells(ours, grid), cells(theirs, grid)
    agree = len(a & b) / len(a | b)
    check(agree >= least, f"{name}: the prints share {agree:.0%} of their inked cells")


def frozen_copy(folder, name, layer):
    """Our file with one layer's flag 70 set to frozen, byte for byte else."""
    with open(os.path.join(folder, name + ".dxf"), encoding="cp1252") as f:
        text = f.read()
    pattern = "AcDbLayerTableRecord\n  2\n%s\n 70\n0\n" % layer
    check(pattern in text, f"{name}: no layer record {layer}")
    copy = f"{name}-{layer}"
    with open(os.path.join(folder, copy + ".dxf"), "w", encoding="cp1252") as f:
        f.write(text.replace(pattern, pattern[:-2] + "1\n"))
    return copy


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    xphost, examples = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as folder:
        run([xphost, "--import", os.path.join(examples, "drill.nc"), "-q", "--out", "drill.dxf"],
            folder)
        run([xphost, "--import", os.path.join(examples, "drill.nc"), "-q", "--plain",
             "--size", "400", "--out", "drill.png"], folder)
        doc = ezdxf.new("R2000", units=4)  # millimetres, as the page
        doc.layers.add("OUTLINE", color=1)
        doc.layers.add("BORES", color=5)
        doc.layers.add("NOTES", color=3)
        msp = doc.modelspace()
        msp.add_lwpolyline([(0, 0), (150, 0), (150, 90), (0, 90)], close=True,
                           dxfattribs={"layer": "OUTLINE"})
        for x in (30, 75, 120):
            msp.add_circle((x, 45), 12, dxfattribs={"layer": "BORES"})
        msp.add_line((0, 0), (150, 90), dxfattribs={"layer": "OUTLINE"})
        msp.add_text("Ø 4", dxfattribs={"height": 8, "layer": "NOTES"}).set_placement((10, 100))
        doc.saveas(os.path.join(folder, "plate.dxf"))
        # The texts alone, in UTF-8 (R2010): ezdxf's file and ours.
        texts = ezdxf.new("R2010", units=4)
        for row, text in enumerate(["Ø 4 ° ± é ß € ×÷²³", "αβγ Ωμ Привет ЖЯ", "日本語 漢字"]):
            texts.modelspace().add_text(text, dxfattribs={"height": 5}).set_placement((0, -8 * row))
        texts.saveas(os.path.join(folder, "texts.dxf"))
        with open(os.path.join(folder, "plate.session"), "w") as f:
            f.write("open plate.dxf\nsave plate_back.dxf\nsave plate_back.png\n")
        with open(os.path.join(folder, "texts.session"), "w") as f:
            f.write("open texts.dxf\nsave texts_back.dxf\n")
        run([xphost, "--plain", "--size", "400", "plate.session"], folder)
        run([xphost, "texts.session"], folder)
        names = ["drill", "plate_back"]
        layers = {}
        for name in ("drill", "plate_back"):
            read = ezdxf.readfile(os.path.join(folder, name + ".dxf"))
            layers[name] = sorted({e.dxf.layer for e in read.modelspace()})
            names += [frozen_copy(folder, name, layer) for layer in layers[name]]
        inks = print_all(folder, names)
        inks.update(print_all(folder, ["texts", "texts_back"], ("-a",)))
        if failures:
            sys.exit(1)
        same_place("drill", png_ink(os.path.join(folder, "drill.png")), inks["drill"])
        same_place("plate", png_ink(os.path.join(folder, "plate_back.png")), inks["plate_back"])
        # The texts: LibreCAD prints ours as it prints ezdxf's, glyph by
        # glyph (a character read wrong would take other glyphs, or more).
        same_place("texts", inks["texts"], inks["texts_back"], (60, 9), 0.9)
        for name in ("drill", "plate_back"):
            seen = [layer for layer in layers[name]
                    if inks[f"{name}-{layer}"] < inks[name]]  # a proper subset: ink taken out
            check(seen == layers[name], f"{name}: LibreCAD hides {seen} of {layers[name]}")
    if failures:
        sys.exit(1)
    print("PASS LibreCAD prints our DXF where our PNG draws it, with our layers and texts")


if __name__ == "__main__":
    main()
