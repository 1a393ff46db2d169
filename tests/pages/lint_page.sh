#!/usr/bin/env bash
# Lints the page's script with the ESLint of the bench's npm lock
# (bench/package-lock.json; `npm ci` in bench/ installs it, as make bench
# does). Skipped, exit 77, where it is not installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
eslint=$root/bench/node_modules/.bin/eslint
if [ ! -x "$eslint" ]; then
  echo "SKIP: ESLint is not installed (cd bench && npm ci)"
  exit 77
fi
cd "$root/host/files/page"
"$eslint" --max-warnings 0 page.js
echo "page.js: lint clean"
