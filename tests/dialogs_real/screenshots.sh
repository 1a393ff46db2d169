#!/usr/bin/env bash
# Screenshots of the real dialogs, for the README: the information dialog,
# "Iso options" with three colour rules and "Explode options" with the
# defaults, as xphost.exe shows them under wine on an X server of its own
# (screenshots.session beside this script). One PNG each in OUT_DIR.
#
#   screenshots.sh WIN32_BIN OUT_DIR
#
# The runner holds each dialog on screen at the session's `show` line while
# XPHOST_HOLD_DIR names a folder: it writes "ready" there (the dialog's name
# and its rectangle on the screen) and goes on once "go" appears.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/real_dialogs_env.sh"

# The dialogs in the session's order, and the file each goes to.
readonly DIALOGS=(IDD_DLGSABOUT:information IDD_DLGISO:iso_options IDD_DLGEXPL:explode_options)
# How long to wait for the runner to show a dialog, in tenths of a second.
readonly kWaitTenths=600

bin=$(realpath -m "${1:?usage: screenshots.sh WIN32_BIN OUT_DIR}")
out=$(realpath -m "${2:?usage: screenshots.sh WIN32_BIN OUT_DIR}")
runner=
trap 'real_stop' EXIT

for file in xphost.exe ncxp.dll; do
  [ -f "$bin/$file" ] || { real_fail "$bin/$file is missing: build the win32 preset first (make build)"; exit 1; }
done
command -v import >/dev/null ||
  { real_fail "ImageMagick's import is missing (tools/setup.sh installs imagemagick)"; exit 1; }
real_start || exit 1
# There is no window manager on the X server: wine draws frames and captions.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1 ||
  { real_fail "cannot set wine's X11 driver to draw the window frames"; exit 1; }

hold=$real_dir/hold
mkdir -p "$hold" "$out"
XPHOST_HOLD_DIR=$(winepath -w "$hold") || { real_fail "winepath cannot name $hold"; exit 1; }
export XPHOST_HOLD_DIR
(cd "$here" && exec wine "$bin/xphost.exe" screenshots.session) >"$real_dir/transcript" 2>&1 &
runner=$!

# Waits until the runner holds a dialog on screen; false if it ended first.
wait_ready() {
  local try
  for try in $(seq "$kWaitTenths"); do
    [ -s "$hold/ready" ] && return 0
    kill -0 "$runner" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

for entry in "${DIALOGS[@]}"; do
  name=${entry%%:*}
  if ! wait_ready; then
    real_fail "the runner did not show $name:"
    sed 's/^/  /' "$real_dir/transcript"
    exit 1
  fi
  read -r shown x y w h <"$hold/ready"
  [ "$shown" = "$name" ] || { real_fail "the runner showed $shown where $name was due"; exit 1; }
  sleep 0.5  # the X server draws what wine sent
  import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage \
    "$out/${entry#*:}.png" || { real_fail "import could not take $name"; exit 1; }
  echo "screenshots: $out/${entry#*:}.png"
  rm -f "$hold/ready"
  touch "$hold/go"
done

wait "$runner"
status=$?
if [ "$status" -ne 0 ]; then
  real_fail "the runner ended with status $status:"
  sed 's/^/  /' "$real_dir/transcript"
  exit 1
fi
