#!/usr/bin/env bash
# Installs, on a Debian machine and as root, everything the build and the
# tests need: the i386 multiarch with its libraries, g++-multilib, the
# mingw-w64 cross compiler and wine; and fetches dxflib's source, which the
# Windows runner compiles for its DXF drawings. Quick when everything is
# already there.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config g++ g++-multilib
  libgtest-dev:i386 libgmock-dev:i386
  libdxflib-dev:i386 libcairo2-dev:i386
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools
  wine wine32 xvfb python3 dpkg-dev
  fonts-wine imagemagick
  clang llvm libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

install_packages() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: these packages are missing and only root can install them: ${missing[*]}" >&2
    exit 1
  fi
  # wine32 and the :i386 libraries exist only once the architecture is added,
  # and apt knows them only after the update that follows.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# dxflib's source, the version of the installed Linux library with Debian's
# patches applied, goes to $XP_DXFLIB_SOURCE (default /usr/local/src/dxflib).
# It is fetched through a source list of its own, so that the machine's apt
# configuration stays as it is. A source that can't be fetched is no failure:
# the Windows runner is then built without DXF drawings (and says so).
dxflib_source=${XP_DXFLIB_SOURCE:-/usr/local/src/dxflib}

fetch_dxflib_source() {
  local version work codename
  version=$(dpkg-query -W -f='${source:Version}' libdxflib-dev:i386)
  [ "$(cat "$dxflib_source/.version" 2>/dev/null)" = "$version" ] && return 0
  local parent
  parent=$(dirname "$dxflib_source")
  if ! mkdir -p "$parent" 2>/dev/null || [ ! -w "$parent" ]; then
    echo "setup: dxflib's source belongs in $dxflib_source: run the setup as root" >&2
    return 0
  fi
  work=$(mktemp -d)
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mkdir -p "$work/sources" "$work/lists/partial" "$work/cache"
  cat > "$work/sources/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local apt=(apt-get -qq -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$work/sources" -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
  if (cd "$work" && "${apt[@]}" update && { "${apt[@]}" source "dxflib=$version" ||
      "${apt[@]}" source dxflib; }) >"$work/log" 2>&1; then
    local tree
    tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'dxflib-*' | head -n 1)
    rm -rf "$dxflib_source"
    mv "$tree" "$dxflib_source"
    echo "$version" > "$dxflib_source/.version"
    echo "setup: dxflib $version source in $dxflib_source"
  else
    echo "setup: dxflib's source could not be fetched; the Windows runner will refuse DXF" >&2
    tail -n 5 "$work/log" >&2
  fi
  rm -rf "$work"
}

[ ${#missing[@]} -eq 0 ] || install_packages
fetch_dxflib_source
