#!/usr/bin/env bash
# EXPL at the node limit: a straight line and a circle of 7493 segments.
# Prints the figures and keeps them in bench/out/explode.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p bench/out
build/linux/bin/explode_bench "${1:-5}" | tee bench/out/explode.txt
