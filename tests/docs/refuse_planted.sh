#!/usr/bin/env bash
# The keyword check refuses a reference that has fallen behind the runner.
# On copies of lines.cpp and the reference it plants a line kind the
# reference doesn't name, a form of `dump` it doesn't list, `registry`
# taken only outside a dialog, and a heading of a kind the runner doesn't
# have; the check must name all four.
#
#   refuse_planted.sh PYTHON CHECKER LINES_CPP SESSIONS_MD
set -eu
python=$1 checker=$2 lines=$3 doc=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed -e 's/^const LineKind kLineKinds\[\] = {$/&\n    {"stamp", RunStampLine, kAtTop, "stamp TEXT"},/' \
    -e 's/"dump | dump hex"/"dump | dump hex | dump all"/' \
    -e 's/{"registry", RunRegistryLine, kAnywhere,/{"registry", RunRegistryLine, kAtTop,/' \
    "$lines" > "$work/lines.cpp"
cp "$doc" "$work/sessions.md"
printf '\n### `colour`\n\n```\ncolour N\n```\n\nWhere: outside a dialog.\n' >> "$work/sessions.md"

# A plant that did not land would make the check pass for nothing.
for planted in '{"stamp", RunStampLine' '"dump | dump hex | dump all"' \
               '{"registry", RunRegistryLine, kAtTop,'; do
  grep -qF "$planted" "$work/lines.cpp" || { echo "not planted: $planted"; exit 1; }
done

cd "$work"
"$python" "$checker" lines.cpp sessions.md
