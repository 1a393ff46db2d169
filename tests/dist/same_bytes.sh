#!/usr/bin/env bash
# The release again, from COUNT clean checkouts of the last commit, each in
# a folder of its own (paths of other lengths than this one's), later than
# DIST_DIR was made: every SHA256SUMS must be that of DIST_DIR, byte for
# byte. Each checkout builds only what the packages take
# (packaging/build_dist.sh).
#
#   same_bytes.sh DIST_DIR COUNT [JOBS]
#
# With changes not committed here, DIST_DIR is not the commit's: the
# checkouts are compared with each other alone, which takes two of them.
# A checkout whose packages differ is kept for a look, and named.
set -u
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
dist=$(realpath -m "${1:?usage: same_bytes.sh DIST_DIR COUNT [JOBS]}")
count=${2:?usage: same_bytes.sh DIST_DIR COUNT [JOBS]}
jobs=${3:-$(nproc)}
commit=$(git -C "$src" rev-parse HEAD) || { echo "FAIL $src is no git checkout"; exit 1; }
reference=$dist/SHA256SUMS
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  if [ "$count" -lt 2 ]; then
    echo "SKIP the same bytes from a clean checkout: changes not committed here, so $dist is not the commit's (make check-dist compares two checkouts)"
    exit 0
  fi
  reference=
fi
[ -z "$reference" ] || [ -f "$reference" ] || { echo "FAIL no $reference: make dist first"; exit 1; }

# A clean checkout of the commit in DIR, built and packed into DIR/dist.
build_in() {
  local dir=$1
  git clone --quiet --shared --no-checkout "$src" "$dir" &&
    git -C "$dir" checkout --quiet --detach "$commit" &&
    bash "$dir/packaging/build_dist.sh" "$dir/dist" "$jobs"
}

root=$(mktemp -d "${TMPDIR:-/tmp}/xp-same-bytes.XXXXXX")
failed=0
for ((i = 1; i <= count; i++)); do
  # Each checkout one folder deeper than the last.
  dir=$root/checkout$i$(printf '/deeper%.0s' $(seq "$i"))
  start=$SECONDS
  if ! build_in "$dir" >"$root/build$i.log" 2>&1; then
    echo "FAIL the release from a clean checkout in $dir could not be built:"
    tail -n 30 "$root/build$i.log" | sed 's/^/  /'
    failed=1
    break
  fi
  if [ -z "$reference" ]; then
    reference=$dir/dist/SHA256SUMS
    echo "the release from a clean checkout in $dir, in $((SECONDS - start)) s"
  elif cmp -s "$reference" "$dir/dist/SHA256SUMS"; then
    echo "PASS the same bytes from a clean checkout in $dir, built in $((SECONDS - start)) s"
  else
    echo "FAIL the release from a clean checkout in $dir differs from $(dirname "$reference"):"
    diff "$reference" "$dir/dist/SHA256SUMS" | sed 's/^/  /'
    failed=1
  fi
done
if [ "$failed" -eq 0 ]; then
  rm -rf "$root"
else
  echo "  kept for a look: $root"
fi
exit $failed
