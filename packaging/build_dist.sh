#!/usr/bin/env bash
# Builds what the release carries, in the checkout this script belongs to
# (build/linux and build/win32, only the targets the packages take), and
# packs it into OUT_DIR with make_dist.sh. `make dist` runs it; so do the
# tests that build a release again from a clean checkout.
#
#   build_dist.sh OUT_DIR [JOBS]
#
# SOURCE_DATE_EPOCH, when not set, is the time of the last commit: the time
# every file of the packages carries.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:?usage: build_dist.sh OUT_DIR [JOBS]}")
jobs=${2:-$(nproc)}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
    { echo "dist: $src has no commit to date the packages by: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

cd "$src"
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs" --target xphost xphost_help_pages
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target ncxp xphost
bash packaging/make_dist.sh "$out"
