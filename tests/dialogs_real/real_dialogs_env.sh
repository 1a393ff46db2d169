# A virtual X server and a throwaway wine prefix for the real dialogs,
# sourced by run_layout.sh and screenshots.sh. real_start starts the X
# server on a display number of its own and makes the prefix, exporting
# DISPLAY and WINEPREFIX; real_stop takes both down (call it on exit). Every
# function that fails says why on stdout and returns 1. Wine creates no
# window without an X server, so there is no way on without one.

source "$(dirname "${BASH_SOURCE[0]}")/../xvfb_env.sh"

real_dir=

real_fail() {
  echo "FAIL: $*"
  return 1
}

real_start_xvfb() {
  command -v Xvfb >/dev/null ||
    { real_fail "Xvfb is not installed (tools/setup.sh installs xvfb)"; return 1; }
  xvfb_start "$real_dir" 1024x768x24 ||
    { real_fail "Xvfb could not start (above), and the real dialogs need an X server"; return 1; }
}

# Wine finds its own fonts, its "MS Sans Serif" among them, in the prefix's
# Fonts folder; without them it draws the dialogs in a fallback font.
real_link_fonts() {
  local fonts=/usr/share/wine/fonts
  [ -f "$fonts/sserife.fon" ] ||
    { real_fail "wine's fonts are missing in $fonts (tools/setup.sh installs fonts-wine)"; return 1; }
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  ln -sf "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

real_start() {
  command -v wine >/dev/null && command -v wineserver >/dev/null ||
    { real_fail "wine is not installed (tools/setup.sh installs wine and wine32)"; return 1; }
  real_dir=$(mktemp -d "${TMPDIR:-/tmp}/xp-dialogs.XXXXXX")
  export WINEPREFIX=$real_dir/prefix WINEARCH=win32 WINEDEBUG=-all
  # No installers of Mono or Gecko, no desktop menu entries.
  export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  real_start_xvfb || return 1
  if ! wineboot -i >"$real_dir/wineboot.log" 2>&1; then
    real_fail "wineboot could not make a prefix:"
    tail -n 20 "$real_dir/wineboot.log" | sed 's/^/  /'
    return 1
  fi
  real_link_fonts
}

real_stop() {
  if [ -n "$real_dir" ]; then
    WINEPREFIX=$real_dir/prefix wineserver -k >/dev/null 2>&1
    rm -rf "$real_dir"
  fi
  xvfb_stop
  real_dir=
}
