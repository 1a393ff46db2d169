#!/usr/bin/env bash
# Runs one scenario: NAME.session through the runner, in the session's own
# folder, and compares the transcript with NAME.expected beside it.
#
#   run_scenario.sh RUNNER NAME.session
#
# Beside the session, optionally:
#   NAME.reg           the registry at start (a copy is used, never the file)
#   NAME.reg.expected  the registry file as the runner must leave it
#   NAME.args          further runner arguments, one a line, before the session
#   NAME.status        the runner's exit status, where it is neither 0 nor 1
# Else the runner's exit status must be 1 when the expected transcript ends
# in an error line, and 0 when it doesn't.
set -u
runner=$1
session=$2
dir=$(dirname "$session")
name=$(basename "$session" .session)
expected="$dir/$name.expected"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=()
if [ -f "$dir/$name.reg" ]; then
  cp "$dir/$name.reg" "$work/registry.reg"
  args+=(--registry "$work/registry.reg")
elif [ -f "$dir/$name.reg.expected" ]; then
  args+=(--registry "$work/registry.reg")
fi
if [ -f "$dir/$name.args" ]; then
  while IFS= read -r line; do
    [ -n "$line" ] && args+=("${line//@WORK@/$work}")
  done < "$dir/$name.args"
fi

cd "$dir"
WORK="$work" "$runner" "${args[@]}" "$name.session" > "$work/transcript" 2>&1
status=$?

fail=0
if ! diff -u "$name.expected" "$work/transcript"; then
  echo "transcript differs from $expected"
  fail=1
fi
want=0
tail -n 1 "$name.expected" | grep -q '^error:' && want=1
[ -f "$name.status" ] && want=$(cat "$name.status")
if [ "$status" -ne "$want" ]; then
  echo "exit status $status, expected $want"
  fail=1
fi
if [ -f "$name.reg.expected" ] && ! diff -u "$name.reg.expected" "$work/registry.reg"; then
  echo "registry file differs from $dir/$name.reg.expected"
  fail=1
fi
exit $fail
