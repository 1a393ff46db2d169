#!/usr/bin/env bash
# The outputs at scale: the program of 1,000,000 blocks converted by
# `xphost --import FILE --out FILE.EXT -q` to each format, whole process,
# against the import alone (no --out). The runs go in rounds, each round
# the import and every format once, so that each format is set against an
# import run at the same time: this machine's speed moves from minute to
# minute. A format's figure is the median over the rounds of its time over
# the round's import, beside its fastest run and that run's peak memory;
# prints a line a format and keeps them in bench/out/outputs.txt. The
# rounds run on every processor the bench may use, then again on two of
# them (the first two it may use), then on every processor again with the
# drawings saved to a memory file system (OUTPUTS_BENCH_MEMORY, /dev/shm
# where it is one): a save waits for the disk to hold its file, and these
# show what the saves cost apart from the disk. Run from the repository's
# root after the Linux build (make bench).
set -euo pipefail
bin=build/linux/bin
out=bench/out
program=$out/outputs.nc
blocks=${OUTPUTS_BENCH_BLOCKS:-1000000}
rounds=${OUTPUTS_BENCH_ROUNDS:-5}
mkdir -p "$out"
"$bin/gen_program" "$program" "$blocks" >/dev/null
formats=(txt dxf svg png)

# "SECONDS KB" of one run of xphost with the arguments. Each run writes a
# new file: the one before is removed first, untimed, as freeing hundreds of
# megabytes is the file system's work (a third of a second for the DXF
# drawing on a disk mounted with discard), not the save's.
run() {
  rm -f "$saved"/drawing.{txt,dxf,svg,png}
  /usr/bin/time -f "%e %M" $pin "$bin/xphost" --import "$program" "$@" -q 2>&1 >/dev/null |
    tail -n 1
}

# A folder of its own on a memory file system to save to, where there is
# one with room for the drawings (2 GB); removed at the end.
memory=""
configurations="all two"
tmpfs=${OUTPUTS_BENCH_MEMORY:-/dev/shm}
if [ "$(stat -f -c %T "$tmpfs" 2>/dev/null)" = tmpfs ] && [ -w "$tmpfs" ] &&
   [ "$(df -Pk "$tmpfs" | awk 'NR == 2 { print $4 }')" -gt 2000000 ]; then
  memory=$(mktemp -d "$tmpfs/outputs-bench.XXXXXX")
  trap 'rm -rf "$memory"' EXIT
  configurations="all two memory"
fi

# The processors this script may run on, as a list of numbers.
allowed=$(taskset -cp $$ | sed 's/.*: //' | awk -F, '{
  for (i = 1; i <= NF; i++) { n = split($i, r, "-"); for (c = r[1]; c <= r[n]; c++) printf "%d\n", c } }')
two=$(head -n 2 <<<"$allowed" | paste -sd, -)
times=$out/outputs.times
: >"$out/outputs.txt"
for cores in $configurations; do
pin=""
[ "$cores" = two ] && pin="taskset -c $two"
saved=$out
[ "$cores" = memory ] && saved=$memory
: >"$times"
: >"$times.sizes"
for round in $(seq "$rounds"); do
  echo "import $round $(run)" >>"$times"
  for ext in "${formats[@]}"; do
    echo ".$ext $round $(run --out "$saved/drawing.$ext")" >>"$times"
    [ "$round" -lt "$rounds" ] || echo "$ext $(stat -c %s "$saved/drawing.$ext")" >>"$times.sizes"
  done
done

{
  if [ "$cores" = all ]; then
    echo "outputs of $blocks blocks, whole process, $rounds rounds, on $(wc -l <<<"$allowed")" \
         "processors (goal: at most 3x the import)"
  elif [ "$cores" = two ]; then
    echo "the same on two processors, $two (goal: at most 5x the import)"
  else
    echo "the same on every processor, saved to a memory file system: the saves apart from the disk"
  fi
  awk -v sizes="$times.sizes" '
    BEGIN { while ((getline line < sizes) > 0) { split(line, w, " "); bytes["." w[1]] = w[2] } }
    { t[$1, $2] = $3; kb[$1, $2] = $4; if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      if ($2 > rounds) rounds = $2 }
    function median(a, k,   i, j, x) {
      for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
      return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    END {
      for (i = 1; i <= n; i++) {
        f = order[i]; best = 0
        for (r = 1; r <= rounds; r++) {
          if (!best || t[f, r] < t[f, best]) best = r
          ratio[r] = t[f, r] / t["import", r]
        }
        if (f == "import") {
          printf "%-8s %6.2f s fastest %8d kB\n", f, t[f, best], kb[f, best]
        } else {
          printf "%-8s %6.2f s fastest %8d kB  %5.1fx the import (median of the rounds)  %s bytes\n",
                 f, t[f, best], kb[f, best], median(ratio, rounds), bytes[f]
        }
      }
    }' "$times"
} | tee -a "$out/outputs.txt"
done
rm -f "$out/outputs.nc" "$out"/drawing.{txt,dxf,svg,png} "$times" "$times.sizes"
