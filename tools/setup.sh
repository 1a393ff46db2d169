#!/usr/bin/env bash
# Installs, on a Debian machine and as root, everything the build and the
# tests need: the i386 multiarch with its libraries, g++-multilib, the
# mingw-w64 cross compiler and wine; and fetches dxflib's source, which the
# Windows runner compiles for its DXF drawings. On a kernel that runs no
# 32-bit x86 code it has i386 programs run through qemu's user-mode
# emulation. Quick when everything is already there.
#
#   setup.sh                what the build and the tests need
#   setup.sh --bench        that, and node with npm for the benchmarks
#   setup.sh --source-list  print the deb-src list it would fetch through
#
# Exits non-zero, with the reason on stderr, when anything could not be had.
set -euo pipefail

packages=(
  cmake ninja-build make pkg-config g++ g++-multilib libcli11-dev nlohmann-json3-dev
  libgtest-dev:i386 libgmock-dev:i386
  libdxflib-dev:i386 libcairo2-dev:i386
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
  wine wine32 xvfb python3 dpkg-dev zip unzip
  fonts-wine imagemagick python3-ezdxf librsvg2-bin
  clang llvm libclang-rt-14-dev
  linuxcnc-uspace librecad poppler-utils
  chromium-headless-shell chromium-driver firefox-esr python3-selenium python3-jsonschema python3-pil
)

mode=${1:-}
case "$mode" in
  "" | --source-list) ;;
  --bench)
    # Any node with its npm will do; Debian's come as two packages.
    command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
    ;;
  *) echo "usage: setup.sh [--bench | --source-list]" >&2; exit 2 ;;
esac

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

# Prints, in the deb822 form, a deb-src entry for each deb entry of the
# machine's own apt sources (one-line .list files and deb822 .sources files,
# where apt-config says they are): the same URIs, suites, components and
# keys. Entries that are switched off (Enabled: no) are left out, and so are
# options that would weaken apt's checks (trusted=yes and the like): a
# source that then can't be verified simply isn't used.
source_entries() {
  local list parts files=()
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  [ -n "${list:-}" ] && [ -f "$list" ] && files+=("$list")
  if [ -n "${parts:-}" ] && [ -d "$parts" ]; then
    local file
    for file in "${parts%/}"/*.list "${parts%/}"/*.sources; do
      [ -f "$file" ] && files+=("$file")
    done
  fi
  [ ${#files[@]} -gt 0 ] || return 0
  awk '
    function emit(uris, suites, components, signed,   entry) {
      entry = "Types: deb-src\nURIs: " uris "\nSuites: " suites "\n"
      if (components != "") entry = entry "Components: " components "\n"
      if (signed ~ /^\n/) entry = entry "Signed-By:" signed "\n"
      else if (signed != "") entry = entry "Signed-By: " signed "\n"
      if (!(entry in seen)) { seen[entry] = 1; printf "%s\n", entry }
    }
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    function has_word(list, word,   n, w, i) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    # deb822: one stanza, its fields by lower-case name.
    function stanza_end() {
      if (has_word(field["types"], "deb") && tolower(field["enabled"]) != "no" &&
          field["uris"] != "" && field["suites"] != "")
        emit(field["uris"], field["suites"], field["components"], field["signed-by"])
      delete field
      name = ""
    }
    FNR == 1 { if (deb822) stanza_end(); deb822 = FILENAME ~ /\.sources$/ }

    deb822 && /^#/ { next }
    deb822 && /^[ \t]*$/ { stanza_end(); next }
    deb822 && /^[ \t]/ {
      # A continued field: the lines of an inline key are kept as they stand.
      if (name == "signed-by") field[name] = field[name] "\n" $0
      else if (name != "") field[name] = trim(field[name] " " trim($0))
      next
    }
    deb822 {
      colon = index($0, ":")
      if (colon == 0) next
      name = tolower(trim(substr($0, 1, colon - 1)))
      field[name] = trim(substr($0, colon + 1))
      next
    }

    # One-line form: TYPE [ OPTIONS ] URI SUITE [COMPONENT ...]
    {
      sub(/#.*/, "")
      if ($1 != "deb") next
      line = $0
      signed = ""
      if (match(line, /\[[^]]*\]/)) {
        n = split(substr(line, RSTART + 1, RLENGTH - 2), option, /[ \t]+/)
        for (i = 1; i <= n; i++)
          if (tolower(option[i]) ~ /^signed-by=/) signed = substr(option[i], 11)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      n = split(trim(line), word, /[ \t]+/)
      if (n < 3) next
      components = ""
      for (i = 4; i <= n; i++) components = components (i > 4 ? " " : "") word[i]
      emit(word[2], word[3], components, signed)
    }
    END { if (deb822) stanza_end() }
  ' "${files[@]}"
}

# dxflib's source, the version of the installed Linux library with Debian's
# patches applied, goes to $XP_DXFLIB_SOURCE (default /usr/local/src/dxflib).
# It is fetched through a source list of its own, derived from the machine's
# apt sources, so that the machine's apt configuration stays as it is. The
# Windows runner can't be built without it: a source that can't be fetched
# fails the setup.
dxflib_source=${XP_DXFLIB_SOURCE:-/usr/local/src/dxflib}
work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT

dxflib_failed() {
  echo "setup: dxflib's source could not be fetched into $dxflib_source: $1" >&2
  [ -z "$work" ] || [ ! -s "$work/log" ] || tail -n 8 "$work/log" | sed 's/^/  /' >&2
  echo "setup: the Windows runner needs it for its DXF drawings; fix the above and run make setup again" >&2
  exit 1
}

fetch_dxflib_source() {
  local version parent
  version=$(dpkg-query -W -f='${source:Version}' libdxflib-dev:i386)
  if [ "$(cat "$dxflib_source/.version" 2>/dev/null)" = "$version" ] &&
     [ -f "$dxflib_source/src/dl_dxf.cpp" ]; then
    return 0
  fi
  parent=$(dirname "$dxflib_source")
  if ! mkdir -p "$parent" 2>/dev/null || [ ! -w "$parent" ]; then
    dxflib_failed "$parent can't be made or written (run the setup as root)"
  fi

  work=$(mktemp -d)
  mkdir -p "$work/sources" "$work/lists" "$work/cache" "$work/download"
  source_entries > "$work/sources/deb-src.sources" ||
    dxflib_failed "the machine's apt sources could not be read"
  [ -s "$work/sources/deb-src.sources" ] ||
    dxflib_failed "the machine's apt sources have no deb entry to take the source from"

  # apt downloads as its unprivileged user, as it does for the machine's own
  # lists: that user may enter the work folder and write where the files
  # land, and the downloads are taken back from it before they are unpacked.
  local sandbox=_apt
  id -u "$sandbox" >/dev/null 2>&1 || sandbox=root
  chmod 755 "$work"
  chown "$sandbox" "$work/download"
  local apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$work/sources" -o "Dir::State::Lists=$work/lists"
    -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=$sandbox")

  # Some of the machine's repositories may carry no sources: the update then
  # reports errors for those, and only the fetch below decides.
  "${apt[@]}" update >"$work/log" 2>&1 || true
  (cd "$work/download" && { "${apt[@]}" source --download-only "dxflib=$version" ||
      "${apt[@]}" source --download-only dxflib; }) >>"$work/log" 2>&1 ||
    dxflib_failed "apt-get source dxflib failed"
  chown -R root: "$work/download"

  local dsc=("$work"/download/dxflib_*.dsc)
  [ -f "${dsc[0]}" ] || dxflib_failed "apt-get source left no dxflib .dsc"
  dpkg-source -x "${dsc[0]}" "$work/tree" >>"$work/log" 2>&1 ||
    dxflib_failed "dpkg-source could not unpack ${dsc[0]##*/}"
  [ -f "$work/tree/src/dl_dxf.cpp" ] || dxflib_failed "the unpacked source has no src/dl_dxf.cpp"

  rm -rf "$dxflib_source"
  mv "$work/tree" "$dxflib_source"
  echo "$version" > "$dxflib_source/.version"
  echo "setup: dxflib $version source in $dxflib_source"
}

# The tests run i386 programs: the Linux host, and wine's 32-bit loader. A
# kernel built or booted without its IA-32 emulation refuses them with
# ENOEXEC; there binfmt_misc hands them to qemu-i386, which runs them in
# user mode (slower, the same results). The probe is left in build/ for the
# Makefile, which runs the setup again once it no longer runs (after a
# reboot the registration is gone).
i386_probe=$(cd "$(dirname "$0")/.." && pwd)/build/.i386-probe
i386_handler=/proc/sys/fs/binfmt_misc/xp-qemu-i386

i386_failed() {
  echo "setup: i386 programs can't be run here: $1" >&2
  exit 1
}

ensure_i386_runs() {
  mkdir -p "$(dirname "$i386_probe")"
  printf 'int main(void) { return 0; }\n' | gcc -m32 -x c -o "$i386_probe" - ||
    i386_failed "gcc -m32 could not build a probe (g++-multilib is installed above)"
  "$i386_probe" 2>/dev/null && return 0

  [ "$(id -u)" -eq 0 ] || i386_failed "this kernel runs no 32-bit x86 code, and only root can set up qemu-i386 for it"
  echo "setup: this kernel runs no 32-bit x86 code; i386 programs will run through qemu-i386"
  if ! command -v qemu-i386 >/dev/null; then
    missing=(qemu-user)
    install_packages || i386_failed "qemu-user could not be installed"
  fi
  local dir=/proc/sys/fs/binfmt_misc
  [ -e "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir" ||
    i386_failed "binfmt_misc could not be mounted on $dir"
  [ "$(cat "$dir/status")" = enabled ] || echo 1 >"$dir/status"
  # An ELF of class 32, little-endian, for the 386, an executable or a
  # shared object (the loader); F opens qemu now, so that it is found from
  # any mount namespace.
  if [ ! -e "$i386_handler" ]; then
    printf '%s' ':xp-qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$(command -v qemu-i386)"':F' \
      >"$dir/register" || i386_failed "the qemu-i386 handler could not be registered"
  fi
  "$i386_probe" || i386_failed "the probe still does not run through $(command -v qemu-i386)"
}

if [ "$mode" = --source-list ]; then
  source_entries
  exit
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || install_packages
fetch_dxflib_source
ensure_i386_runs
