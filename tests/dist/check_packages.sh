#!/usr/bin/env bash
# The release's packages as their users meet them (make dist makes them):
#
# - SHA256SUMS names the three packages of one version, and their bytes;
# - the zip's ncxp.dll passes the DLL check (tests/wine/check_dll.py) with
#   the release's version in its version resource, and under wine the zip's
#   xphost.exe loads it and replays the example session as the Linux host
#   does; its .reg files read as the module's defaults and as the
#   example's rules;
# - the tarball's converter names the release's version and converts;
# - the Debian package's Depends names the package of every library the
#   converter loads, apt takes the package with them (a simulated install:
#   nothing is installed here), and its converter, unpacked, converts the
#   example, with its manual page and completion where man and bash look.
#
#   check_packages.sh DIST_DIR
#
# Prints PASS, FAIL (with the reason) or SKIP a check; exit status 0 only
# when none failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
dist=$(realpath -m "${1:?usage: check_packages.sh DIST_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/xp-dist-check.XXXXXX")
failed=0
pass() { echo "PASS $*"; }
fail() {
  echo "FAIL $*"
  failed=1
}

# ---- The sums ----------------------------------------------------------------

check_sums() {
  local names
  [ -f "$dist/SHA256SUMS" ] || { fail "no $dist/SHA256SUMS: make dist first"; return 1; }
  version=$(sed -n 's/^[0-9a-f]\{64\}  ncxp-\(.*\)-win32\.zip$/\1/p' "$dist/SHA256SUMS")
  [ -n "$version" ] || { fail "SHA256SUMS names no Windows zip"; return 1; }
  zip=$dist/ncxp-$version-win32.zip
  tarball=$dist/xphost-$version-linux-i386.tar.gz
  deb=$dist/xphost_${version}_i386.deb
  names=$(cut -c67- "$dist/SHA256SUMS" | sort | tr '\n' ' ')
  [ "$names" = "$(basename "$zip") $(basename "$tarball") $(basename "$deb") " ] ||
    { fail "SHA256SUMS names $names"; return 1; }
  (cd "$dist" && sha256sum --quiet --strict -c SHA256SUMS) ||
    { fail "the packages' bytes are not those of SHA256SUMS"; return 1; }
  pass "SHA256SUMS: the three packages of $version"
}

# ---- The Windows zip ---------------------------------------------------------

unpack_zip() {
  top=$work/zip/ncxp-$version-win32
  unzip -q -d "$work/zip" "$zip" || { fail "unzip can't read $zip"; return 1; }
  local file missing=()
  for file in ncxp.dll xphost.exe INSTALL.txt settings/defaults.reg settings/example-rules.reg \
    examples/drill.nc README.md; do
    [ -f "$top/$file" ] || missing+=("$file")
  done
  [ ${#missing[@]} -eq 0 ] || { fail "the zip has no ${missing[*]}"; return 1; }
}

check_zip_dll() {
  local said
  said=$(python3 "$src/tests/wine/check_dll.py" i686-w64-mingw32-objdump "$top/ncxp.dll" \
    "$src/shell/host.h")
  if [ $? -ne 0 ]; then
    fail "the zip's ncxp.dll:"$'\n'"$said"
  elif ! grep -qF "FileVersion \"$version\"" <<<"$said"; then
    fail "the zip's ncxp.dll is not of version $version: $(grep version <<<"$said")"
  else
    pass "the zip's ncxp.dll: no exports, the host's and the system's imports, its templates, version $version"
  fi
}

# The example session through the zip's xphost.exe and ncxp.dll, against
# the transcript of the Linux host.
check_zip_under_wine() {
  if sh "$src/tools/i386_emulated.sh"; then
    echo "SKIP the zip's xphost.exe under wine: this kernel runs no 32-bit x86 code"
    return
  fi
  source "$src/tests/wine/wine_env.sh"
  trap 'wine_stop; rm -rf "$work"' EXIT
  local out
  wine_start "$top/xphost.exe" >"$work/wine.log" || { fail "wine: $(cat "$work/wine.log")"; return; }
  cp "$src/examples/explode_drill.expected" "$top/examples/"
  if out=$(XP_WINE_XPHOST=$top/xphost.exe "$src/tests/run_scenario.sh" \
    "$src/tests/wine/xphost_under_wine.sh" "$top/examples/explode_drill.session" 2>&1); then
    pass "the zip's xphost.exe loads its ncxp.dll under wine and replays the example session"
  else
    fail "the example session through the zip's xphost.exe under wine:"$'\n'"$out"
  fi
  wine_stop
}

# ---- The converter: tarball and Debian package -------------------------------

# Converts the example with the converter $1 into $2, with the further
# arguments after them; true when it succeeded and wrote the file.
converts() {
  local xphost=$1 drawing=$2
  shift 2
  (cd "$work" && "$xphost" --import "$src/examples/drill.nc" --out "$drawing" -q "$@") &&
    [ -s "$work/$drawing" ]
}

check_tarball() {
  local xphost=$work/tar/xphost-$version-linux-i386/bin/xphost owners
  mkdir -p "$work/tar"
  tar -xzf "$tarball" -C "$work/tar" || { fail "tar can't read $tarball"; return; }
  owners=$(tar -tvzf "$tarball" --numeric-owner | awk '$2 != "0/0"')
  [ -z "$owners" ] || fail "the tarball has entries not owned by root: $owners"
  if ! "$xphost" --version | grep -qF "xphost $version ("; then
    fail "the tarball's xphost --version says \"$("$xphost" --version)\", not $version"
  elif ! converts "$xphost" tar.png; then
    fail "the tarball's converter can't convert examples/drill.nc"
  else
    pass "the tarball's converter is of version $version and converts"
  fi
  converts "$xphost" none.txt && converts "$xphost" defaults.txt --registry "$top/settings/defaults.reg" &&
    converts "$xphost" rules.txt --registry "$top/settings/example-rules.reg" &&
    converts "$xphost" source_rules.txt --registry "$src/examples/rules.reg" ||
    { fail "the converter can't read the zip's settings"; return; }
  if ! cmp -s "$work/none.txt" "$work/defaults.txt"; then
    fail "the zip's defaults.reg draws otherwise than the module's defaults"
  elif ! cmp -s "$work/rules.txt" "$work/source_rules.txt" || cmp -s "$work/rules.txt" "$work/none.txt"; then
    fail "the zip's example-rules.reg draws otherwise than examples/rules.reg"
  else
    pass "the zip's defaults.reg holds the module's defaults, example-rules.reg the example's rules"
  fi
}

# The package of each library the converter loads, as dpkg knows its file:
# by the path the loader found, or by its other name where /lib is /usr/lib.
library_packages() {
  local binary=$1 library path
  for library in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$binary" | awk -v l="$library" '$1 == l { print $3 }')
    { dpkg -S "$path" || dpkg -S "/usr${path#/usr}" || dpkg -S "${path#/usr}"; } 2>/dev/null |
      sed -n '1s/^\([^:]*\)\(:[a-z0-9]*\)\{0,1\}: .*/\1/p' | grep . || echo "$library?"
  done
}

check_deb_depends() {
  local root=$1 depends named package missing=()
  depends=$(dpkg-deb -f "$deb" Depends)
  named=$(sed -e 's/ *([^)]*)//g' -e 's/ *[,|] */\n/g' <<<"$depends")
  for package in $(library_packages "$root/usr/bin/xphost"); do
    grep -qxF -- "$package" <<<"$named" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] || { fail "Depends ($depends) misses ${missing[*]}"; return; }
  local said
  # (A machine that has this very package installed already says so.)
  if said=$(apt-get install --simulate -q "$deb" 2>&1) &&
    grep -qE '^Inst xphost|^xphost(:i386)? is already the newest version' <<<"$said"; then
    pass "Depends names every library the converter loads, and apt takes the package: $depends"
  else
    fail "apt would not install the package:"$'\n'"$(tail -n 15 <<<"$said")"
  fi
}

check_deb() {
  local root=$work/root fields
  fields=$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')
  [ "$fields" = "Package: xphost Version: $version Architecture: i386 " ] ||
    fail "the package says $fields"
  dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb can't unpack $deb"; return; }
  if ! converts "$root/usr/bin/xphost" deb.svg; then
    fail "the package's converter can't convert examples/drill.nc"
  elif [ ! -f "$root/usr/share/bash-completion/completions/xphost" ] ||
    ! MANWIDTH=80 man -l "$root/usr/share/man/man1/xphost.1" 2>/dev/null | grep -q '^SYNOPSIS'; then
    fail "the package has no manual page or completion where man and bash look"
  else
    pass "the package's converter converts; its manual page and completion are in place"
  fi
  check_deb_depends "$root"
}

trap 'rm -rf "$work"' EXIT
if check_sums; then
  if unpack_zip; then
    check_zip_dll
    check_tarball
    check_zip_under_wine
  fi
  check_deb
fi
exit $failed
