# The wine side of the tests, sourced by the scripts beside it: a throwaway
# wine prefix with a persistent wineserver, an X server of its own when the
# runner opens windows, and the registry put back to the clean prefix's state
# between runs. Every function that can fail says why on stdout and returns 1.
#
# wine_start exports WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES and,
# with an X server, DISPLAY. wine_stop ends the wineserver and the X server
# and removes the prefix; call it on exit.

source "$(dirname "${BASH_SOURCE[0]}")/../xvfb_env.sh"

wine_prefix_dir=
wine_reset_exe=
wine_clean_keys=
wine_clean_tree=

# Functions of USER32 that open windows: a runner importing one needs an X
# server under wine.
readonly WINE_WINDOW_FUNCTIONS='^(CreateWindowEx[AW]|CreateDialog(Indirect)?Param[AW]|DialogBox(Indirect)?Param[AW])$'

wine_fail() {
  echo "FAIL: $*"
  return 1
}

# True when the program imports a function that opens a window.
# XP_WINE_XVFB=always or never overrides what the imports say.
wine_needs_display() {
  local exe=$1
  case "${XP_WINE_XVFB:-auto}" in
    always) return 0 ;;
    never) return 1 ;;
  esac
  i686-w64-mingw32-objdump -p "$exe" |
    awk '/DLL Name:/ { dll = toupper($3) } /^\t[0-9a-f]+\t/ { if (dll == "USER32.DLL") print $NF }' |
    grep -Eq "$WINE_WINDOW_FUNCTIONS"
}

# Starts the X server for a runner that opens windows.
wine_start_xvfb() {
  command -v Xvfb >/dev/null ||
    { wine_fail "the runner opens windows, and Xvfb is not installed (tools/setup.sh installs xvfb)"; return 1; }
  mkdir -p "$wine_prefix_dir/x"
  xvfb_start "$wine_prefix_dir/x" 1280x1024x24 || { wine_fail "Xvfb could not start (above)"; return 1; }
  echo "wine: Xvfb on display $DISPLAY"
}

# Checks that wine is there, makes the prefix (one wineboot), starts the
# persistent wineserver and, if the runner needs one, the X server.
wine_start() {
  local exe=$1
  command -v wine >/dev/null && command -v wineserver >/dev/null ||
    { wine_fail "wine is not installed (tools/setup.sh installs wine and wine32)"; return 1; }
  wine_prefix_dir=$(mktemp -d "${TMPDIR:-/tmp}/xp-wine.XXXXXX")
  export WINEPREFIX=$wine_prefix_dir/prefix WINEARCH=win32 WINEDEBUG=-all
  # No installers of Mono or Gecko, no desktop menu entries.
  export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  mkdir -p "$WINEPREFIX"
  unset DISPLAY
  if wine_needs_display "$exe"; then
    wine_start_xvfb || return 1
  fi
  wineserver -p >/dev/null 2>&1 || { wine_fail "wine is broken: wineserver does not start"; return 1; }
  if ! wineboot -i >"$wine_prefix_dir/wineboot.log" 2>&1; then
    wine_fail "wine is broken: wineboot could not make a prefix:"
    tail -n 20 "$wine_prefix_dir/wineboot.log" | sed 's/^/  /'
    return 1
  fi
  [ -n "${DISPLAY:-}" ] && { wine_use_virtual_desktop || return 1; }
  wine_make_reset_helper || return 1
  wine_clean_tree=$(wine_all_keys) ||
    { wine_fail "wine is broken: reg.exe cannot read the registry"; return 1; }
}

# Puts every window of the prefix's programs on a virtual desktop of wine's
# own: the X server has no window manager, and wine waits two seconds for one
# each time it hides a top-level window of the X server's.
wine_use_virtual_desktop() {
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d xp /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v xp /d 1280x1024 /f >/dev/null 2>&1 ||
    { wine_fail "wine is broken: reg.exe cannot set the virtual desktop"; return 1; }
}

wine_stop() {
  if [ -n "$wine_prefix_dir" ]; then
    WINEPREFIX=$wine_prefix_dir/prefix wineserver -k >/dev/null 2>&1
    rm -rf "$wine_prefix_dir"
  fi
  xvfb_stop
  wine_prefix_dir=
}

# Builds the registry reset helper with the cross compiler and records the
# clean prefix's keys for it.
wine_make_reset_helper() {
  local here
  here=$(dirname "${BASH_SOURCE[0]}")
  wine_reset_exe=$wine_prefix_dir/registry_reset.exe
  wine_clean_keys=$wine_prefix_dir/clean.keys
  i686-w64-mingw32-gcc -O2 -static -o "$wine_reset_exe" "$here/registry_reset.c" -ladvapi32 ||
    { wine_fail "the cross compiler cannot build the registry reset helper"; return 1; }
  wine "$wine_reset_exe" list "$wine_clean_keys" ||
    { wine_fail "wine is broken: the registry of the new prefix can't be read"; return 1; }
}

# Deletes every key directly below HKCU or HKCU\Software that the clean
# prefix did not have. The keys that sessions name (the host's key,
# Software\Sketchra unless a session says otherwise, and the .reg files'
# keys) begin in keys of their own at one of these two levels;
# wine_check_all_keys catches one that doesn't.
wine_reset_registry() {
  local said
  said=$(wine "$wine_reset_exe" reset "$wine_clean_keys" 2>&1) ||
    { wine_fail "the registry could not be reset: $said"; return 1; }
}

# Every key below HKCU, sorted, but for wine's own settings, which wine
# itself keeps up to date while it runs.
wine_all_keys() {
  local listing
  listing=$(wine reg query HKCU /s 2>/dev/null) || return 1
  tr -d '\r' <<<"$listing" | grep '^HKEY_CURRENT_USER\\' |
    grep -v '^HKEY_CURRENT_USER\\Software\\Wine\\' | LC_ALL=C sort
}

# After the last run: no key is left that the clean prefix did not have, at
# any depth; else a reset between runs missed it.
wine_check_all_keys() {
  local now extra
  now=$(wine_all_keys) || { wine_fail "reg.exe cannot read the registry any more"; return 1; }
  extra=$(LC_ALL=C comm -13 <(echo "$wine_clean_tree") <(echo "$now"))
  [ -z "$extra" ] ||
    { wine_fail "keys outlived the registry reset between runs: ${extra//$'\n'/, }"; return 1; }
}
