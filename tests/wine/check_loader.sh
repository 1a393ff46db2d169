#!/usr/bin/env bash
# Checks, in the caller's wine prefix, that the system loader itself calls
# ncxp.dll's entry: process attach from LoadLibrary, thread attach and
# thread detach for the thread that the runner starts and ends, process
# detach from FreeLibrary, in that order, each returning 1, the two thread
# notifications on a thread of their own. Wine's relay trace shows each call
# of a DLL entry and what it returned.
#
#   check_loader.sh XPHOST_EXE
set -u
exe=${1:?usage: check_loader.sh XPHOST_EXE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

readonly kExpected='PROCESS_ATTACH THREAD_ATTACH THREAD_DETACH PROCESS_DETACH'

fail() {
  echo "FAIL loader: $*"
  exit 1
}

WINEDEBUG=+relay wine "$exe" - </dev/null >"$work/transcript" 2>"$work/relay" ||
  fail "the runner failed on an empty session: $(cat "$work/transcript")"

# "TID:Call PE DLL (...L"ncxp.dll",reason=R,...)" and "TID:Ret  PE DLL (...) retval=N"
grep -a 'PE DLL (.*L"ncxp.dll"' "$work/relay" | tr -d '\r' >"$work/calls"
[ -s "$work/calls" ] || fail "wine's relay trace shows no call of ncxp.dll's entry (is this wine's trace format?)"

reasons=$(sed -n 's/^\([0-9a-f]*\):Call PE DLL .*reason=\([A-Z_]*\).*/\2/p' "$work/calls" | xargs)
[ "$reasons" = "$kExpected" ] ||
  fail "the entry got \"$reasons\", expected \"$kExpected\""

results=$(sed -n 's/.*:Ret  PE DLL .*retval=\([0-9a-fx]*\).*/\1/p' "$work/calls" | xargs)
[ "$results" = "1 1 1 1" ] || fail "the entry returned \"$results\", expected 1 for each call"

threads=$(sed -n 's/^\([0-9a-f]*\):Call PE DLL .*/\1/p' "$work/calls" | xargs)
read -r process attach detach process_end <<<"$threads"
[ "$process" = "$process_end" ] && [ "$attach" = "$detach" ] && [ "$attach" != "$process" ] ||
  fail "threads of the calls: $threads; expected the thread notifications on a thread of their own"

echo "PASS loader: ncxp.dll gets $kExpected from the system loader"
