#!/usr/bin/env bash
# The example of the session reference: examples/NAME.session must give
# examples/NAME.expected, run as a scenario in a copy of the folder's files
# (so that the drawing it saves lands there, not in the source tree). The
# DXF drawing it saves must then open again with the very entities its
# last `dump` showed, in the same order.
#
#   run_example.sh RUNNER RUN_SCENARIO EXAMPLES NAME SAVED.dxf
set -u
runner=$1 run_scenario=$2 examples=$3 name=$4 saved=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$examples/$name.session" "$examples/$name.expected" "$examples"/*.nc "$work/"
"$run_scenario" "$runner" "$work/$name.session" || exit 1

if [ ! -s "$work/$saved" ]; then
  echo "the session saved no $saved"
  exit 1
fi
# The entities of the last dump, and of the saved drawing opened anew,
# without their ids (the drawing opened numbers them from 1 again).
awk '/^> dump$/ { n = 0; next }
     /^#[0-9]+ / { sub(/^#[0-9]+ /, ""); shown[++n] = $0 }
     END { for (i = 1; i <= n; ++i) print shown[i] }' "$work/$name.expected" > "$work/dumped"
(cd "$work" && printf 'open %s\ndump\n' "$saved" | "$runner" -) |
  sed -n 's/^#[0-9]* //p' > "$work/reopened"
if [ ! -s "$work/dumped" ] || ! diff -u "$work/dumped" "$work/reopened"; then
  echo "$saved does not hold what the session's last dump showed"
  exit 1
fi
echo "OK $name: the transcript as expected, $(wc -l < "$work/reopened") entities back from $saved"
