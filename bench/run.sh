#!/usr/bin/env bash
# Runs every benchmark script bench/run_*.sh, in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p bench/out
for script in bench/run_*.sh; do
  [ -e "$script" ] || continue
  echo "== $script"
  bash "$script"
done
