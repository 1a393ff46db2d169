#!/usr/bin/env bash
# The manual page and the bash completion the build makes from --help: the
# page renders without a warning and names every option of --help and of
# the README's table; the completion completes options and their values.
#
#   check_help_pages.sh XPHOST DOC_DIR README_MD
set -u
xphost=$1 doc=$2 readme=$3
failed=0
fail() { echo "FAIL $*"; failed=1; }

page=$(MANWIDTH=100 man --warnings -l "$doc/xphost.1" 2>"$doc/.man-warnings")
[ -s "$doc/.man-warnings" ] && fail "man -l warns: $(head -n 3 "$doc/.man-warnings")"
grep -q '^SYNOPSIS' <<<"$page" || fail "the page has no synopsis"
options=$("$xphost" --help | grep -oE '^ +-[-a-z,]+' | tr ',' '\n' | tr -d ' ')
options+=$'\n'$(grep -oE '^\| `-[-a-z]+' "$readme" | cut -c4-)
for option in $options; do
  grep -qe "$option" <<<"$page" || fail "the page doesn't name $option"
done

# What the completion offers for the words so far, the last one being
# completed.
offered() {
  (
    source "$doc/xphost.bash"
    COMP_WORDS=(xphost "$@")
    COMP_CWORD=$#
    _xphost
    printf '%s\n' "${COMPREPLY[@]}"
  )
}
want() {
  local expected=$1
  shift
  offered "$@" | grep -qx -- "$expected" || fail "completing '$*' offers no $expected"
}
want --import --imp
want --out-dir --out-
want absolute --ij ""
want png --format p
want --explode --ex
[ -z "$(offered --divisor "")" ] || fail "a number is completed by file names"
[ "$failed" -eq 0 ] && echo "PASS the manual page and the completion agree with --help"
exit $failed
