#!/usr/bin/python3
"""The pictures of a drawing, checked by their pixels and elements.

The drilling example goes to PNG and SVG, with bearings and --plain. The
SVG must render with rsvg-convert, hold one element an entity (and a few
for the bearings) in a bounded number of bytes, and frame the drawing as
the PNG does; the PNG must show the origin mark where the SVG puts the
origin and the caption in the band below the drawing, and --plain neither.
Texts that stand at one point are one <text>, their texts joined by '/'.
Each element of a converted program carries its block's line and text as
its <title>, whatever bytes the line holds.

usage: check_pictures.py XPHOST GEN_PROGRAM EXAMPLES
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree

from PIL import Image

failures = []
BEARINGS = (0x33, 0x55, 0x77)
# Bytes an entity may take in the SVG, and the elements the bearings add.
BYTES_PER_ENTITY = 120
BEARING_ELEMENTS = 6


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def read_png(path):
    """Width, height and rows of (r, g, b) of a PNG."""
    with Image.open(path) as picture:
        width, height = picture.size
        pixels = list(picture.convert("RGB").getdata())
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def run(args, folder):
    done = subprocess.run(args, cwd=folder, capture_output=True, text=True)
    check(done.returncode == 0, f"{' '.join(args)}: exit {done.returncode}: {done.stderr}")
    return done


def svg_frame(path):
    text = open(path, encoding="utf-8").read()
    m = re.search(r'width="(\d+)" height="(\d+)" viewBox="([-\d.e]+) ([-\d.e]+) ([-\d.e]+) '
                  r'([-\d.e]+)"', text)
    w, h = int(m.group(1)), int(m.group(2))
    vx, vy, vw, vh = map(float, m.groups()[2:])
    return text, w, h, vx, vy, vw, vh


def near(rows, x, y, color, radius=3):
    return any(rows[j][i] == color
               for j in range(max(0, y - radius), min(len(rows), y + radius + 1))
               for i in range(max(0, x - radius), min(len(rows[0]), x + radius + 1)))


# The most texts a joined label shows before "/...".
MOST_JOINED = 8


def texts_by_point(dump):
    """The texts of a drawing's dump by where they stand, in id order: the
    import's labels share their height and turn, so their point is their
    colour, layer, position and justification."""
    points = {}
    pattern = re.compile(r'#\d+ text color (\d+) layer (-?\d+) style \d+ at (\S+) (\S+) '
                         r'just (\d+) "(.+)"$')
    for line in open(dump, encoding="latin-1"):
        m = pattern.match(line.rstrip("\n"))
        if m:
            points.setdefault(m.groups()[:5], []).append(m.group(6))
    return points


def check_joined(svg, points):
    """Each point of several texts is one <text> of them joined by '/'."""
    drawn = set(re.findall(r"<text [^>]*>([^<]*)", svg))
    shared = [texts for texts in points.values() if len(texts) > 1]
    check(shared, "the program has no texts at one point")
    for texts in shared:
        joined = "/".join(texts[:MOST_JOINED]) + ("/..." if len(texts) > MOST_JOINED else "")
        check(joined in drawn, f"no text {joined!r} in the SVG")


def without_titles(svg):
    svg = re.sub(r"><title>[^<]*</title></(line|path|circle|polyline|polygon)>", "/>", svg)
    return re.sub(r"<title>[^<]*</title>", "", svg)


def check_titles(svg, program, entities):
    """Each element of the drawing has the title of its block: its line of
    the program and that line's text."""
    lines = open(program, encoding="latin-1").read().splitlines()
    titles = re.findall(r"<title>line (\d+): ([^<\n]*)", svg)
    check(len(titles) >= entities, f"{len(titles)} titles for {entities} entities")
    for number, text in titles:
        n = int(number)
        check(1 <= n <= len(lines) and lines[n - 1].strip() == text.strip(),
              f"title of line {n}: {text!r}, not the program's line")


# A program's lines as bytes and the title each gives its entities: UTF-8
# as it is, other bytes read as Latin-1, XML's own characters escaped; the
# SVG stays well-formed XML.
TITLE_CASES = [
    (b"N10 G90 G0 X0 Y0 (Z\xd8 6)", "line 1: N10 G90 G0 X0 Y0 (Z\u00d8 6)"),
    (b"N20 G1 X10 Y0 F100 (\xc3\x98 6 & <b>)", "line 2: N20 G1 X10 Y0 F100 (\u00d8 6 & <b>)"),
    (b"N30 G1 X10 Y10 (\xc0\xaf)", "line 3: N30 G1 X10 Y10 (\u00c0\u00af)"),
    # The import reads a line of more than 249 characters, its line feed
    # among them, in pieces, each counted: the lines after these, of no N
    # word, are still found by the count. A title shows 200 bytes of a line.
    (b"G1 X20 Y0 (" + b"c" * 236 + b")", "line 4: G1 X20 Y0 (" + "c" * 189 + "..."),
    (b"G1 X20 Y20 (" + b"c" * 237 + b")", "line 5: G1 X20 Y20 (" + "c" * 188 + "..."),
    (b"G1 X30 Y20\r", "line 6: G1 X30 Y20"),
    (b"G1 X30 Y30", "line 7: G1 X30 Y30"),
]


def check_title_texts(xphost, folder):
    program = os.path.join(folder, "titles.nc")
    open(program, "wb").write(b"\n".join(line for line, _ in TITLE_CASES) + b"\nM30\n")
    run([xphost, "--import", program, "--out", "titles.svg", "-q"], folder)
    try:
        tree = xml.etree.ElementTree.parse(os.path.join(folder, "titles.svg"))
    except xml.etree.ElementTree.ParseError as error:
        check(False, f"the SVG of odd bytes is no XML: {error}")
        return
    titles = {e.text for e in tree.iter("{http://www.w3.org/2000/svg}title")}
    for line, title in TITLE_CASES:
        check(title in titles, f"no title {title!r} for the line {line!r}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    xphost, gen_program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    drill = os.path.join(os.path.abspath(sys.argv[3]), "drill.nc")
    with tempfile.TemporaryDirectory() as folder:
        for out in ("d.png", "d.svg", "d.txt"):
            run([xphost, "--import", drill, "--out", out, "-q"], folder)
            run([xphost, "--import", drill, "--out", "plain_" + out, "--plain", "-q"], folder)
        text, w, h, vx, vy, vw, vh = svg_frame(os.path.join(folder, "d.svg"))
        pw, ph, rows = read_png(os.path.join(folder, "d.png"))
        check((pw, ph) == (w, h), f"the PNG is {pw}x{ph}, the SVG {w}x{h}")
        # The origin of the drawing: the SVG's view box flips y.
        ox, oy = round((0 - vx) * w / vw), round((0 - vy) * h / vh)
        check(near(rows, ox, oy, BEARINGS), f"no origin mark at ({ox}, {oy}) of the PNG")
        band = [rows[y] for y in range(int(ph * 0.93), ph)]
        check(any(BEARINGS in row for row in band), "no caption in the PNG's last rows")
        _, _, plain_rows = read_png(os.path.join(folder, "plain_d.png"))
        check(len(plain_rows) < ph, "the plain PNG is no shorter than the one with bearings")
        check(not any(BEARINGS in row for row in plain_rows), "the plain PNG has bearings")
        check("drill.nc" in text and "entities" in text, "the SVG has no caption")
        check_titles(text, drill, int(re.search(r"(\d+) entities", text).group(1)) -
                     sum(len(texts) - 1 for texts in texts_by_point(os.path.join(folder, "d.txt")).values()))
        check("drill.nc" not in open(os.path.join(folder, "plain_d.svg")).read(),
              "the plain SVG has a caption")
        check_title_texts(xphost, folder)

        # A program of 20,000 blocks: one element an entity, the texts that
        # stand at one point once, bounded bytes, and rsvg-convert renders it.
        run([gen_program, "big.nc", "20000"], folder)
        done = run([xphost, "--import", "big.nc", "--out", "big.svg"], folder)
        run([xphost, "--import", "big.nc", "--out", "big.txt", "-q"], folder)
        entities = int(re.search(r"([\d,]+) entities", done.stderr).group(1).replace(",", ""))
        svg = open(os.path.join(folder, "big.svg"), encoding="utf-8").read()
        elements = len(re.findall(r"<(line|path|circle|polyline|polygon|text)\b", svg))
        points = texts_by_point(os.path.join(folder, "big.txt"))
        expected = entities - sum(len(texts) - 1 for texts in points.values())
        check(expected <= elements <= expected + BEARING_ELEMENTS,
              f"{elements} elements for {entities} entities, {expected} once joined")
        check_joined(svg, points)
        # The titles carry the blocks' text, beyond the bound.
        size = len(without_titles(svg).encode("utf-8"))
        check(size <= BYTES_PER_ENTITY * entities + 4096,
              f"{size} bytes for {entities} entities, without their titles")
        rendered = subprocess.run(["rsvg-convert", "big.svg", "-o", "big.png"], cwd=folder,
                                  capture_output=True, text=True)
        check(rendered.returncode == 0, f"rsvg-convert: {rendered.stderr}")
    if failures:
        sys.exit(1)
    print("PASS pictures with their bearings; the SVG renders, an element an entity")


if __name__ == "__main__":
    main()
