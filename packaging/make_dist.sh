#!/usr/bin/env bash
# Packs the release from build/linux and build/win32 of this checkout into
# OUT_DIR, in place of the packages an earlier run left there:
#
#   ncxp-VERSION-win32.zip            the module and the Windows runner, for
#                                     the CAD operator (INSTALL.txt)
#   xphost-VERSION-linux-i386.tar.gz  the converter, its manual page, its
#                                     completion and the documents
#   xphost_VERSION_i386.deb           the same, as a Debian package
#   SHA256SUMS
#
#   make_dist.sh OUT_DIR
#
# The converter's files are what CMake's install rules put into a staging
# folder. The same sources give the same bytes: every file has the time
# SOURCE_DATE_EPOCH and the modes of umask 022, the archives hold their
# entries in the order of their names, owned by root, and compress without
# names or times.
set -euo pipefail
export LC_ALL=C TZ=UTC
umask 022

src=$(cd "$(dirname "$0")/.." && pwd)
here=$src/packaging
out=$(realpath -m "${1:?usage: make_dist.sh OUT_DIR}")
linux=$src/build/linux
win32=$src/build/win32
: "${SOURCE_DATE_EPOCH:?the time of the packages files: build_dist.sh sets it}"

fail() {
  echo "dist: $*" >&2
  exit 1
}

# The version a build wrote into its header.
built_version() {
  sed -n 's/^#define XP_RELEASE_VERSION "\(.*\)"$/\1/p' "$1/release/release_version.h" 2>/dev/null
}

version=$(built_version "$linux")
[ -n "$version" ] || fail "build/linux has no release version: build it first (make dist)"
[ "$(built_version "$win32")" = "$version" ] ||
  fail "build/win32 is of another version than build/linux ($version): build both again"
for file in "$linux/bin/xphost" "$linux/doc/xphost.1" "$win32/bin/ncxp.dll" "$win32/bin/xphost.exe"; do
  [ -f "$file" ] || fail "$file is missing: build it first (make dist)"
done
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "dist: warning: changes not committed: these packages are not those of the commit" >&2
fi

stage=$(mktemp -d "${TMPDIR:-/tmp}/xp-dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT
# The packages are made here, and take the place of the last run's in
# OUT_DIR only once all of them are there.
packing=$stage/out
mkdir -p "$packing"

# Every file and folder of a tree with the release's time and plain modes.
settle() {
  chmod -R u+rwX,go+rX,go-w "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A text file with CR LF line ends, for the files a Windows user opens.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }

# The version text of the module's commands, which its information entry
# shows.
module_version=$(sed -n 's/^#define XP_MODULE_VERSION_TEXT "\(.*\)"$/\1/p' "$src/shell/command_block.h")
[ -n "$module_version" ] || fail "shell/command_block.h names no XP_MODULE_VERSION_TEXT"

# A template with @VERSION@, @MODULE_VERSION@, @DEPENDS@, @PACKAGES@ and
# @SIZE@ filled in.
fill() {
  sed -e "s|@VERSION@|$version|g" -e "s|@MODULE_VERSION@|$module_version|g" \
    -e "s|@DEPENDS@|$depends|g" -e "s|@PACKAGES@|$packages|g" -e "s|@SIZE@|$size|g" "$1"
}

# CMake's install rules for the converter, into a staging root below
# DESTDIR with the prefix /usr. The install's list of files is that of the
# user's last `make install`, which `make uninstall` reads: it is kept.
install_converter() {
  local manifest=$linux/install_manifest.txt kept=$stage/install_manifest.txt
  if [ -f "$manifest" ]; then mv "$manifest" "$kept"; fi
  DESTDIR=$1 cmake --install "$linux" --prefix /usr --strip >/dev/null
  rm -f "$manifest"
  if [ -f "$kept" ]; then mv "$kept" "$manifest"; fi
}

# The Debian packages of the libraries the converter loads, as
# dpkg-shlibdeps works them out from the installed libraries' symbols (it
# knows the package's root by its DEBIAN folder).
library_depends() {
  mkdir -p "$stage/deb/debian/xphost/DEBIAN"
  (cd "$stage/deb" && DEB_HOST_ARCH=i386 dpkg-shlibdeps -O debian/xphost/usr/bin/xphost) |
    sed -n 's/^shlibs:Depends=//p'
}

make_deb() {
  local root=$stage/deb/debian/xphost
  size=$(du -sk --apparent-size "$root/usr" | cut -f1)
  fill "$here/control.in" >"$root/DEBIAN/control"
  settle "$root"
  dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$root" \
    "$packing/xphost_${version}_i386.deb" >/dev/null
}

make_tar() {
  local name=xphost-$version-linux-i386
  mkdir -p "$stage/tar/$name"
  cp -R "$stage/deb/debian/xphost/usr/." "$stage/tar/$name/"
  fill "$here/README.linux.txt" >"$stage/tar/$name/README"
  settle "$stage/tar/$name"
  tar --create --format=gnu --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner -C "$stage/tar" "$name" | gzip -9 -n >"$packing/$name.tar.gz"
}

# The module's built-in settings, as its dialogs store them when confirmed.
default_settings() {
  "$linux/bin/xphost" --registry "$stage/defaults.reg" "$here/defaults.session" >/dev/null ||
    fail "the converter could not write the default settings"
  crlf "$stage/defaults.reg" "$1"
}

make_zip() {
  local name=ncxp-$version-win32 strip
  local top=$stage/zip/$name
  # strip writes SOURCE_DATE_EPOCH as the images' link time.
  strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$win32/CMakeCache.txt")
  mkdir -p "$top/settings" "$top/examples"
  "$strip" -o "$top/ncxp.dll" "$win32/bin/ncxp.dll"
  "$strip" -o "$top/xphost.exe" "$win32/bin/xphost.exe"
  fill "$here/INSTALL.txt" >"$stage/INSTALL.txt"
  crlf "$stage/INSTALL.txt" "$top/INSTALL.txt"
  default_settings "$top/settings/defaults.reg"
  crlf "$src/examples/rules.reg" "$top/settings/example-rules.reg"
  cp "$src/examples/drill.nc" "$src/examples/explode_drill.session" "$top/examples/"
  cp -R "$stage/deb/debian/xphost/usr/share/doc/xphost/." "$top/"
  settle "$top"
  (cd "$stage/zip" && find "$name" -type f | sort | zip -X -D -9 -q -@ "$packing/$name.zip")
}

mkdir -p "$stage/deb/debian"
printf 'Source: xphost\n\nPackage: xphost\nArchitecture: i386\n' >"$stage/deb/debian/control"
install_converter "$stage/deb/debian/xphost"
depends=$(library_depends)
[ -n "$depends" ] || fail "dpkg-shlibdeps found no libraries of the converter"
size=
packages=$(sed -e 's/ *([^)]*)//g' -e 's/\([a-z0-9][-a-z0-9+.]*\)/\1:i386/g' -e 's/,//g' <<<"$depends")
make_zip
make_tar
make_deb
(cd "$packing" && sha256sum -- "ncxp-$version-win32.zip" "xphost-$version-linux-i386.tar.gz" \
  "xphost_${version}_i386.deb" >SHA256SUMS)
mkdir -p "$out"
rm -f "$out"/ncxp-*-win32.zip "$out"/xphost-*-linux-i386.tar.gz "$out"/xphost_*_i386.deb \
  "$out/SHA256SUMS"
mv "$packing"/* "$out/"
echo "dist: $version in $out:"
sed 's/^/  /' "$out/SHA256SUMS"
