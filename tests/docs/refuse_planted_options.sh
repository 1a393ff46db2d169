#!/usr/bin/env bash
# The options check refuses a README that has fallen behind --help, an
# option in two rows, and a second table of the options. On copies of the
# documents it takes the row of --divisor out of the README's table,
# plants a row of an option --help doesn't list and a second row of
# --plain, and gives the session reference a table of its own; the check
# must name all four.
#
#   refuse_planted_options.sh PYTHON CHECKER XPHOST README_MD SESSIONS_MD
set -eu
python=$1 checker=$2 xphost=$3 readme=$4 doc=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -e '/^| `--divisor N` |/d' \
    -e 's/^| `--rules FILE` |.*$/&\n| `--colour N` | the colour of every move |/' \
    -e 's/^| `--size W\[xH\]` |.*$/&\n| `--plain` (again) | pictures on black |/' \
    "$readme" > "$work/README.md"
cp "$doc" "$work/sessions.md"
printf '\n| option | what it does |\n|---|---|\n| `--out FILE` | the drawing |\n' >> "$work/sessions.md"

# A plant that did not land would make the check pass for nothing.
grep -q '^| `--divisor N` |' "$readme" || { echo "not planted: no row of --divisor"; exit 1; }
for planted in '| `--colour N` |' '| `--plain` (again) |'; do
  grep -qF "$planted" "$work/README.md" || { echo "not planted: $planted"; exit 1; }
done

cd "$work"
"$python" "$checker" "$xphost" README.md sessions.md
