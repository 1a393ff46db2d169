#!/usr/bin/env bash
# Installs, on a Debian machine and as root, everything the build and the
# tests need: the i386 multiarch with its libraries, g++-multilib, the
# mingw-w64 cross compiler and wine. Quick when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config g++ g++-multilib
  libgtest-dev:i386 libgmock-dev:i386
  libdxflib-dev:i386 libcairo2-dev:i386
  g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools
  wine wine32 xvfb
  clang llvm libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and only root can install them: ${missing[*]}" >&2
  exit 1
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
