#!/usr/bin/env bash
# The layout test of the real dialogs: under wine, on an X server of its
# own, dialog_layout.exe builds the module's two templates and the runner's
# own as windows and checks every control; then it must find each planted
# fault of its own bad template, and only those.
#
#   run_layout.sh WIN32_BIN
#
# WIN32_BIN holds dialog_layout.exe, ncxp.dll and xphost.exe of the win32
# preset. Exit status 0 when every check passed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_dialogs_env.sh"

readonly kPlanted='102 104 105 106'

bin=$(realpath -m "${1:?usage: run_layout.sh WIN32_BIN}")
trap real_stop EXIT

for file in dialog_layout.exe ncxp.dll xphost.exe; do
  [ -f "$bin/$file" ] || { real_fail "$bin/$file is missing: build the win32 preset first (make build)"; exit 1; }
done
real_start || exit 1
cd "$bin" || exit 1

wine dialog_layout.exe ncxp.dll IDD_DLGISO ncxp.dll IDD_DLGEXPL xphost.exe IDD_DLGSABOUT \
  >"$real_dir/layout" 2>&1
status=$?
cat "$real_dir/layout"
[ "$status" -eq 0 ] || { real_fail "the dialogs' layout has faults (exit status $status, above)"; exit 1; }

wine dialog_layout.exe self IDD_BADLAYOUT >"$real_dir/bad" 2>&1
status=$?
found=$(sed -n 's/^fault: IDD_BADLAYOUT control \(-*[0-9]*\) .*/\1/p' "$real_dir/bad" | xargs)
if [ "$status" -ne 1 ] || [ "$found" != "$kPlanted" ]; then
  cat "$real_dir/bad"
  real_fail "in the planted faults the check found \"$found\" (exit status $status), expected \"$kPlanted\""
  exit 1
fi
echo "PASS: every control of the three dialogs is in place, and the planted faults are found"
