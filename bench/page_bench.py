#!/usr/bin/env python3
"""The page's open time and frame rate in headless Chromium.

For each page given: the time from the start of its loading to its first
picture drawn whole, then the frames of a scripted pan and zoom (the
page's own panBy and zoomAbout, which dragging and the wheel call), each
frame made to reach the canvas's pixels before it is timed. Prints one
line a page.

usage: page_bench.py PAGE.html ...
"""
import os
import signal
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FRAMES = 360
# 90 frames of motion and 30 still, in turn: the still ones let the page
# draw the new view, in slices between frames, as it does once a drag ends.
SCRIPTED = """
const frames = arguments[0];
const done = arguments[arguments.length - 1];
const page = window.ncxpPage;
const times = [];
let n = 0;
let last = performance.now();
function step() {
  page.sync();
  const now = performance.now();
  times.push(now - last);
  last = now;
  if (n % 120 < 90) {
    if (Math.floor(n / 120) % 2) page.zoomAbout(500, 350, n % 4 < 2 ? 1.03 : 1 / 1.02);
    else page.panBy(4, 3);
  }
  n++;
  if (n < frames) {
    requestAnimationFrame(step);
    return;
  }
  const spans = times.slice(1).sort((a, b) => a - b);
  const total = spans.reduce((a, b) => a + b, 0);
  done({fps: spans.length / total * 1000, p95: spans[Math.floor(spans.length * 0.95)],
        worst: spans[spans.length - 1]});
}
requestAnimationFrame(step);
"""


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
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium-headless-shell"
    for argument in ("--headless", "--no-sandbox", "--window-size=1200,800"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver", popen_kw={"start_new_session": True}), options=options)
    driver.set_script_timeout(600)
    try:
        for path in sys.argv[1:]:
            driver.get("file://" + path)
            end = time.time() + 120
            while not driver.execute_script("return !!window.ncxpPage && ncxpPage.settled()"):
                if time.time() > end:
                    raise SystemExit(path + ": the first picture was not drawn in 120 s")
                time.sleep(0.02)
            count = driver.execute_script("return ncxpPage.count()")
            opened = driver.execute_script("return ncxpPage.firstShownAt()")
            moved = driver.execute_async_script(SCRIPTED, FRAMES)
            print("%-14s %9s entities  open %6.0f ms   pan/zoom %5.1f fps  (95%% of frames within %.0f ms, "
                  "the slowest %.0f ms)" % (path.rsplit("/", 1)[-1], "{:,}".format(count), opened,
                                             moved["fps"], moved["p95"], moved["worst"]), flush=True)
    finally:
        quit_browser(driver)


if __name__ == "__main__":
    main()
