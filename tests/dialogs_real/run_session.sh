#!/usr/bin/env bash
# A session on the real dialogs: xphost.exe under wine, on an X server of
# its own, runs NAME.session and its transcript must equal NAME.expected
# beside it, as a scenario of the Linux runner (tests/run_scenario.sh).
#
#   run_session.sh WIN32_BIN NAME.session
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_dialogs_env.sh"

bin=$(realpath -m "${1:?usage: run_session.sh WIN32_BIN NAME.session}")
session=$(realpath -m "${2:?usage: run_session.sh WIN32_BIN NAME.session}")
trap real_stop EXIT

for file in xphost.exe ncxp.dll; do
  [ -f "$bin/$file" ] || { real_fail "$bin/$file is missing: build the win32 preset first (make build)"; exit 1; }
done
real_start || exit 1
runner=$real_dir/xphost
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$bin/xphost.exe" >"$runner"
chmod +x "$runner"
"$here/../run_scenario.sh" "$runner" "$session"
