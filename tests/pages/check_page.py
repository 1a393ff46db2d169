#!/usr/bin/env python3
"""The page of a converted program, in headless Chromium.

Converts examples/drill.nc into a page and checks, in the browser: no
console error and no request; as many entities as the drawing has; the
pointer over a known move shows its line and block; a wheel zoom keeps the
point under the pointer; hiding the rapids takes their pixels off the
screenshot. Then the blocks of a small program with renumbering N words,
a long line and a CR LF, with line numbers on and off (blocks.nc).

usage: check_page.py XPHOST EXAMPLES [--screenshot FILE.png]
"""
import io
import os
import signal
import subprocess
import sys
import tempfile
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
from selenium.webdriver.common.by import By

BROWSER = "/usr/bin/chromium-headless-shell"
DRIVER = "/usr/bin/chromedriver"
HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL " + what)


def dark_pixels(png, box):
    """How many pixels of the PNG within box (x0, y0, x1, y1) are dark."""
    with Image.open(io.BytesIO(png)) as picture:
        width, height = picture.size
        inside = (box[0], box[1], min(box[2], width), min(box[3], height))
        return sum(1 for r, g, b in picture.convert("RGB").crop(inside).getdata() if r + g + b < 3 * 128)


def convert(xphost, program, out, *options):
    done = subprocess.run([xphost, "--import", program, "--out", out, "-q"] + list(options),
                          capture_output=True, text=True)
    check(done.returncode == 0, "%s: xphost exit %d: %s" % (out, done.returncode, done.stderr))


def browser(width, height):
    options = webdriver.ChromeOptions()
    options.binary_location = BROWSER
    for argument in ("--headless", "--no-sandbox", "--hide-scrollbars",
                     "--window-size=%d,%d" % (width, height)):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER, popen_kw={"start_new_session": True}), options=options)


def open_page(driver, path):
    driver.get("file://" + path)
    return settle(driver)


def settle(driver, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if driver.execute_script("return !!window.ncxpPage && ncxpPage.settled()"):
            return True
        time.sleep(0.02)
    return False


def page_point(driver, x, y):
    """Where the drawing's point (x, y) stands, from the canvas's middle."""
    at = driver.execute_script("return ncxpPage.toScreen(arguments[0], arguments[1])", x, y)
    canvas = driver.find_element(By.ID, "canvas")
    size = canvas.size
    return canvas, int(round(at["x"] - size["width"] / 2)), int(round(at["y"] - size["height"] / 2))


def requests_made(driver, page):
    """The requests of the performance log other than the page's own."""
    made = []
    for entry in driver.get_log("performance"):
        if '"Network.requestWillBeSent"' in entry["message"] and page not in entry["message"]:
            made.append(entry["message"][:200])
    return made


def check_drill(driver, xphost, examples, folder, screenshot):
    page = os.path.join(folder, "drill.html")
    convert(xphost, os.path.join(examples, "drill.nc"), page)
    convert(xphost, os.path.join(examples, "drill.nc"), os.path.join(folder, "drill.txt"))
    entities = sum(1 for _ in open(os.path.join(folder, "drill.txt")))
    check(open_page(driver, page), "drill.html: the first picture is drawn")
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    check(not errors, "drill.html: console errors %s" % errors)
    check(not requests_made(driver, page), "drill.html: requests %s" % requests_made(driver, page))
    resources = driver.execute_script("return performance.getEntriesByType('resource').length")
    check(resources == 0, "drill.html: %d resources loaded" % resources)
    counts = driver.execute_script("return [ncxpPage.count(), ncxpPage.shown()]")
    check(counts == [entities, entities], "drill.html: %s entities drawn, the drawing has %d" % (counts, entities))

    # The feed move of N50 along the plate's lower edge, at its middle.
    canvas, dx, dy = page_point(driver, 60, 5)
    ActionChains(driver).move_to_element_with_offset(canvas, dx, dy).perform()
    shown = driver.find_element(By.ID, "block-line").text
    block = driver.find_element(By.ID, "block-text").text
    points = driver.find_element(By.ID, "block-points").text
    check(shown == "Line 8" and block == "N50 G1 X105. F400",
          "hover over N50: shows %r %r" % (shown, block))
    check("(15, 5)" in points and "(105, 5)" in points, "hover over N50: points %r" % points)
    if screenshot:
        driver.save_screenshot(screenshot)

    # A wheel zoom about a point keeps the drawing's point under it.
    canvas, dx, dy = page_point(driver, 20, 60)
    before = driver.execute_script("return ncxpPage.view().s")
    ActionChains(driver).scroll_from_origin(ScrollOrigin.from_element(canvas, dx, dy), 0, -300).perform()
    settle(driver)
    _, after_x, after_y = page_point(driver, 20, 60)
    scale = driver.execute_script("return ncxpPage.view().s")
    check(scale > before * 1.2, "wheel zoom: the scale went from %g to %g" % (before, scale))
    check(abs(after_x - dx) <= 1 and abs(after_y - dy) <= 1,
          "wheel zoom: (20, 60) moved from (%d, %d) to (%d, %d)" % (dx, dy, after_x, after_y))

    # The rapid from (20, 20) to (20, 60) stands alone along x = 20 between
    # the labels at y = 20 and y = 40: its pixels go when the rapids are
    # hidden.
    driver.find_element(By.ID, "fit").click()
    settle(driver)
    canvas, x0, y0 = page_point(driver, 20, 24)
    _, x1, y1 = page_point(driver, 20, 38)
    box = (canvas.location["x"] + canvas.size["width"] // 2 + x0 - 3,
           canvas.location["y"] + canvas.size["height"] // 2 + y1,
           canvas.location["x"] + canvas.size["width"] // 2 + x0 + 4,
           canvas.location["y"] + canvas.size["height"] // 2 + y0)
    shown_dark = dark_pixels(driver.get_screenshot_as_png(), box)
    driver.find_element(By.CSS_SELECTOR, "input[name=rapids]").click()
    settle(driver)
    hidden_dark = dark_pixels(driver.get_screenshot_as_png(), box)
    check(shown_dark > 10 and hidden_dark == 0,
          "hiding the rapids: %d dark pixels along the rapid, %d once hidden" % (shown_dark, hidden_dark))
    shown_now = driver.execute_script("return ncxpPage.shown()")
    check(shown_now == entities - 16, "hiding the rapids: %d entities shown of %d" % (shown_now, entities))


# The file line of each entity of blocks.nc: with line numbers, each move
# and its label; without them, the moves alone. The N5 counts back, the
# long line is read in two pieces, the CR LF is one line end.
BLOCK_LINES = {
    "on": [3, 3, 4, 4, 5, 5, 7, 7, 8, 8, 9, 9],
    "off": [3, 4, 5, 7, 8, 9],
}


def check_blocks(driver, xphost, folder):
    for labels, expected in sorted(BLOCK_LINES.items()):
        page = os.path.join(folder, "blocks_%s.html" % labels)
        convert(xphost, os.path.join(HERE, "blocks.nc"), page, "--line-numbers" if labels == "on" else "--no-line-numbers")
        check(open_page(driver, page), "%s: the first picture is drawn" % page)
        lines = driver.execute_script(
            "return Array.from({length: ncxpPage.count()}, (_, i) => ncxpPage.lineOf(i))")
        check(lines == expected, "blocks.nc, line numbers %s: lines %s, not %s" % (labels, lines, expected))
    driver.find_element(By.ID, "find-line").send_keys("8")
    driver.find_element(By.CSS_SELECTOR, "#find button").click()
    block = driver.find_element(By.ID, "block-text").text
    check(block == "N20 G1 X5 Y5", "the search for line 8 shows %r" % block)


def quit_browser(driver):
    """Quits the browser, and ends what outlives chromedriver of it: the
    headless shell's processes stay behind after quit, in the process group
    chromedriver was started in."""
    group = driver.service.process.pid
    driver.quit()
    try:
        os.killpg(group, signal.SIGKILL)
    except ProcessLookupError:
        pass


def main():
    xphost, examples = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--screenshot" else None
    with tempfile.TemporaryDirectory() as folder:
        driver = browser(1000, 620) if screenshot else browser(800, 520)
        try:
            check_drill(driver, xphost, examples, folder, screenshot)
            check_blocks(driver, xphost, folder)
        finally:
            quit_browser(driver)
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("page: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
