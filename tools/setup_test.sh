#!/usr/bin/env bash
# Checks tools/setup.sh against apt sources of its own (APT_CONFIG points apt
# at them): the deb-src list it derives from one-line and deb822 entries, and
# that a dxflib source it can't fetch fails the setup with the reason.
# `make test` runs it after the setup.
set -euo pipefail
cd "$(dirname "$0")/.."
setup=tools/setup.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: setup: $*" >&2; failed=1; }

mkdir -p "$tmp/parts" "$tmp/empty"
cat >"$tmp/sources.list" <<'LIST'
# a comment, then entries with options, extra blanks and a trailing comment
deb [arch=amd64,i386 signed-by=/keys/a.gpg] file:/srv/a stable main contrib # here
deb-src file:/srv/a stable main
  deb   file:/srv/b   testing   main   non-free
deb [ trusted=yes ] file:/srv/flat ./
LIST
# The same entry again, in a part of its own: listed once.
echo 'deb file:/srv/b testing main non-free' >"$tmp/parts/b.list"
echo 'deb file:/srv/ignored any main' >"$tmp/parts/off.list.disabled"
# A stanza switched off, one with a key inline and continued fields between
# comments, a field name in lower case, a line of blanks that ends the
# stanza, and a flat one with no line feed at the end.
printf '%s\n' 'Types: deb' 'URIs: file:/srv/off' 'Suites: one' 'Components: main' 'Enabled: no' '' \
  'Types: deb-src deb' '# a comment' 'URIs: file:/srv/c' 'suites: two' '  three' 'Components: main' \
  'Signed-By:' ' -----BEGIN PGP PUBLIC KEY BLOCK-----' ' .' ' mQINBF' ' -----END PGP PUBLIC KEY BLOCK-----' \
  ' 	 ' 'Types: deb' 'URIs: file:/srv/d' 'Suites: four/' >"$tmp/parts/c.sources"
printf 'Allow-Insecure: yes' >>"$tmp/parts/c.sources"
printf '%s\n' 'Types: deb-src' 'URIs: file:/srv/src-only' 'Suites: five' 'Components: main' \
  >"$tmp/parts/e.sources"
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' \
  "$tmp/sources.list" "$tmp/parts" >"$tmp/apt.conf"

cat >"$tmp/expected" <<'EXPECTED'
Types: deb-src
URIs: file:/srv/a
Suites: stable
Components: main contrib
Signed-By: /keys/a.gpg

Types: deb-src
URIs: file:/srv/b
Suites: testing
Components: main non-free

Types: deb-src
URIs: file:/srv/flat
Suites: ./

Types: deb-src
URIs: file:/srv/c
Suites: two three
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: file:/srv/d
Suites: four/

EXPECTED
APT_CONFIG=$tmp/apt.conf bash "$setup" --source-list >"$tmp/derived"
diff -u "$tmp/expected" "$tmp/derived" >&2 || fail "the derived deb-src list differs"

# No server of its own: every address comes from the machine's sources.
if grep -n '://' "$setup" >&2; then
  fail "$setup names an address"
fi

# Sources with no deb entry: the fetch fails, and so does the setup.
: >"$tmp/empty.list"
printf 'Dir::Etc::SourceList "%s";\nDir::Etc::SourceParts "%s";\n' \
  "$tmp/empty.list" "$tmp/empty" >"$tmp/empty.conf"
status=0
APT_CONFIG=$tmp/empty.conf XP_DXFLIB_SOURCE=$tmp/dxflib/src bash "$setup" \
  >"$tmp/out" 2>"$tmp/err" || status=$?
[ "$status" -ne 0 ] || fail "a dxflib source that can't be fetched left the setup's status 0"
grep -q "dxflib's source could not be fetched into $tmp/dxflib/src: the machine's apt sources have no deb entry" \
  "$tmp/err" || { cat "$tmp/err" >&2; fail "the failed fetch gave no reason"; }
[ ! -e "$tmp/dxflib/src" ] || fail "a failed fetch left $tmp/dxflib/src"

[ "$failed" -eq 0 ] && echo "setup: PASS (derived deb-src list, no address, a failed fetch fails)"
exit "$failed"
