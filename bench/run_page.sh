#!/usr/bin/env bash
# The page (--out FILE.html) of generated programs of about 10,000,
# 300,000 and 1,000,000 entities: its size beside the SVG's, its open time
# and the frame rate of a scripted pan and zoom in headless Chromium
# (bench/page_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/linux/bin
out=bench/out/page
mkdir -p "$out"
# Blocks of the generated program for each size: with its line numbers the
# import makes about 1.73 entities a block.
for size in 10k:5800 300k:173000 1m:578000; do
  name=${size%%:*}
  "$bin/gen_program" "$out/p$name.nc" "${size##*:}" >/dev/null
  "$bin/xphost" --import "$out/p$name.nc" --out "$out/p$name.html" -q
  "$bin/xphost" --import "$out/p$name.nc" --out "$out/p$name.svg" -q
  page=$(stat -c %s "$out/p$name.html")
  svg=$(stat -c %s "$out/p$name.svg")
  echo "p$name.html: $page bytes, $(awk "BEGIN { printf \"%.2f\", $page / $svg }") x the SVG's $svg"
  rm -f "$out/p$name.svg"
done
/usr/bin/python3 bench/page_bench.py "$PWD/$out/p10k.html" "$PWD/$out/p300k.html" "$PWD/$out/p1m.html"
