#!/usr/bin/python3
"""The SVG drawn alike by librsvg and a browser.

The drilling example, the same under a long name in a small picture, and a
generated program of many blocks go to SVG; rsvg-convert and the browser
(headless Chromium, or Firefox) draw each at the SVG's own size. The two
pictures must agree within a small difference, taken on pictures reduced
four times so that the renderers' antialiasing of single pixels does not
count. In both, the longest rapids are dashed (light gaps along them, read
by pixels) and the caption is whole: its ink ends inside the picture and
the gaps between its parts are the three spaces written. A copy of the
drilling example with its strokes given in screen pixels (how the SVG was
once written) must fail the same checks, to show that they can.

usage: check_renderers.py XPHOST GEN_PROGRAM EXAMPLES chromium|firefox [BLOCKS]
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []
said_as = "FAIL "  # what a failed check is said as
# The largest root mean square difference of two pictures reduced four
# times, from 0 to 1 (strokes a drawing unit wide in one renderer and a
# pixel in the other come out near 0.2).
MOST_DIFFERENCE = 0.06
REDUCED = "25%"
INK = 160  # a grey level darker than this is ink
LONG_NAME = "a_program_named_at_length_by_the_shop_that_made_it_part_4711_rev_C.nc"
PIXEL_STROKES = "stroke-width:1;vector-effect:non-scaling-stroke}"


def check(condition, what):
    if not condition:
        failures.append(what)
        print(said_as + what)
    return condition


def run(args, folder, **more):
    done = subprocess.run(args, cwd=folder, capture_output=True, text=True, **more)
    check(done.returncode == 0, f"{' '.join(args)}: exit {done.returncode}: {done.stderr[-500:]}")
    return done


class Svg:
    """The frame of an SVG the converter wrote, its rapids and its caption."""

    def __init__(self, path):
        self.path = path
        self.text = open(path, encoding="utf-8").read()
        m = re.search(r'width="(\d+)" height="(\d+)" viewBox="(\S+) (\S+) (\S+) (\S+)"',
                      self.text)
        self.w, self.h = int(m.group(1)), int(m.group(2))
        self.vx, self.vy, self.vw, self.vh = map(float, m.groups()[2:])

    def pixel(self, x, y):
        """A point of the drawing in the picture's pixels (y flipped)."""
        return (x - self.vx) * self.w / self.vw, (-y - self.vy) * self.h / self.vh

    def longest_rapids(self, count):
        rapids = []
        for m in re.finditer(r'<line class="c\d+ d" x1="(\S+)" y1="(\S+)" x2="(\S+)" '
                             r'y2="(\S+)"', self.text):
            a, b = self.pixel(*map(float, m.groups()[:2])), self.pixel(*map(float, m.groups()[2:]))
            rapids.append((math.dist(a, b), a, b))
        return [(a, b) for _, a, b in sorted(rapids, reverse=True)[:count]]

    def caption_rows(self):
        """The rows of the caption's ink, and its text size, in pixels."""
        m = re.search(r'<text transform="matrix\(1 0 0 -1 \S+ (\S+)\)" font-size="(\S+)" '
                      r'xml:space="preserve">', self.text)
        _, baseline = self.pixel(0, float(m.group(1)))
        size = float(m.group(2)) * self.w / self.vw
        return int(baseline - 0.8 * size), int(baseline + 0.3 * size), size


class Picture:
    """A rendered picture as grey levels, a byte a pixel."""

    def __init__(self, path, w, h):
        raw = subprocess.run(["convert", path, "-crop", f"{w}x{h}+0+0", "+repage",
                              "-colorspace", "Gray", "-depth", "8", "gray:-"],
                             capture_output=True, check=True).stdout
        self.path, self.w, self.h, self.grey = path, w, h, raw
        check(len(raw) == w * h, f"{path}: {len(raw)} pixels, not {w}x{h}")

    def at(self, x, y):
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.grey[y * self.w + x]
        return 255


def gaps_along(picture, a, b):
    """The share of the middle of a line that is light, and the number of
    light runs: a dashed line shows runs of gaps, a solid one none."""
    length = math.dist(a, b)
    steps = int(length * 2)
    light, runs, was_light = 0, 0, False
    for i in range(int(steps * 0.1), int(steps * 0.9)):
        t = i / steps
        x, y = a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t
        is_light = picture.at(x, y) >= INK
        light += is_light
        runs += is_light and not was_light
        was_light = is_light
    return light / max(1, int(steps * 0.8)), runs


def dashed(picture, svg, rapids=5):
    """Whether most of the longest rapids show gaps along them: crossing
    lines may fill some in a dense drawing."""
    shown = 0
    for a, b in svg.longest_rapids(rapids):
        share, runs = gaps_along(picture, a, b)
        shown += share > 0.05 and runs >= 3
    return shown * 2 > min(rapids, len(svg.longest_rapids(rapids)))


def caption_whole(picture, svg):
    """The caption's ink ends inside the picture, and its widest gap is the
    three spaces between the name and the extents (a space collapsed
    leaves less than half of that)."""
    top, bottom, size = svg.caption_rows()
    columns = [x for x in range(picture.w)
               if any(picture.at(x, y) < INK for y in range(top, bottom))]
    if not check(columns, f"{picture.path}: no caption"):
        return False
    widest = max((b - a for a, b in zip(columns, columns[1:])), default=0)
    ends_inside = columns[-1] < picture.w - size / 2
    check(ends_inside, f"{picture.path}: the caption reaches the picture's edge")
    check(widest >= 0.7 * size,
          f"{picture.path}: the caption's widest gap is {widest} px at a size of {size:.1f}")
    return ends_inside and widest >= 0.7 * size


def difference(one, other, folder):
    """The root mean square difference of the two pictures reduced."""
    reduced = []
    for picture in (one, other):
        out = os.path.join(folder, "reduced_" + os.path.basename(picture.path))
        subprocess.run(["convert", picture.path, "-crop", f"{picture.w}x{picture.h}+0+0",
                        "+repage", "-scale", REDUCED, out], check=True)
        reduced.append(out)
    done = subprocess.run(["compare", "-metric", "RMSE", *reduced, "null:"],
                          capture_output=True, text=True)
    return float(re.search(r"\(([\d.e-]+)\)", done.stderr).group(1))


def render_rsvg(svg, folder):
    out = svg.path[:-4] + ".rsvg.png"
    run(["rsvg-convert", svg.path, "-o", out], folder)
    return Picture(out, svg.w, svg.h)


def render_chromium(svg, folder):
    out = svg.path[:-4] + ".chromium.png"
    run(["chromium-headless-shell", "--no-sandbox", "--hide-scrollbars",
         f"--window-size={svg.w},{svg.h}", "--force-device-scale-factor=1",
         f"--screenshot={out}", "file://" + svg.path], folder)
    return Picture(out, svg.w, svg.h)


def render_firefox(svg, folder):
    out = svg.path[:-4] + ".firefox.png"
    profile = tempfile.mkdtemp(dir=folder)  # it must exist, or Firefox waits
    run(["firefox-esr", "--headless", "--no-remote", "--profile", profile,
         f"--window-size={svg.w},{svg.h}", "--screenshot", out, "file://" + svg.path], folder,
        env=dict(os.environ, HOME=folder, MOZ_CRASHREPORTER_DISABLE="1"), timeout=120)
    return Picture(out, svg.w, svg.h)


def compare(svg, browser, folder, planted=False):
    """Whether the SVG draws alike in librsvg and the browser, rapids dashed
    and the caption whole in both; each failure said unless planted."""
    global failures, said_as
    said = failures
    if planted:
        failures, said_as = [], "as planted: "
    pictures = [render_rsvg(svg, folder), browser(svg, folder)]
    ok = True
    for picture in pictures:
        ok &= check(dashed(picture, svg), f"{picture.path}: the rapids are not dashed")
        ok &= caption_whole(picture, svg)
    apart = difference(*pictures, folder)
    ok &= check(apart <= MOST_DIFFERENCE,
                f"{svg.path}: the renderers' pictures differ by {apart:.3f}")
    print(f"{os.path.basename(svg.path)}: {'alike' if ok else 'not alike'}, "
          f"difference {apart:.3f}")
    if planted:
        failures, said_as = said, "FAIL "
    return ok


def main():
    if len(sys.argv) not in (5, 6) or sys.argv[4] not in ("chromium", "firefox"):
        sys.exit(__doc__)
    xphost, gen_program = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    drill = os.path.join(os.path.abspath(sys.argv[3]), "drill.nc")
    browser = render_chromium if sys.argv[4] == "chromium" else render_firefox
    blocks = sys.argv[5] if len(sys.argv) == 6 else "10000"
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(drill, os.path.join(folder, LONG_NAME))
        run([gen_program, "big.nc", blocks], folder)
        for program, out, more in (("drill.nc", "drill.svg", []),
                                   (LONG_NAME, "long.svg", ["--size", "500"]),
                                   ("big.nc", "big.svg", [])):
            source = drill if program == "drill.nc" else program
            run([xphost, "--import", source, "--out", out, "-q", *more], folder)
            compare(Svg(os.path.join(folder, out)), browser, folder)
        # Strokes a pixel wide whatever the zoom: librsvg draws them a
        # drawing unit wide, and the browser's dashes come out solid.
        planted = os.path.join(folder, "planted.svg")
        text = open(os.path.join(folder, "drill.svg"), encoding="utf-8").read()
        open(planted, "w", encoding="utf-8").write(
            re.sub(r"stroke-width:[\d.e-]+\}", PIXEL_STROKES, text, count=1))
        check(not compare(Svg(planted), browser, folder, planted=True),
              "strokes given in screen pixels pass the checks")
    if failures:
        sys.exit(1)
    print(f"PASS the SVG draws alike in librsvg and {sys.argv[4]}")


if __name__ == "__main__":
    main()
