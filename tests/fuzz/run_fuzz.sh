#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for SECONDS seconds, all at once,
# and sums up what each did. `make fuzz SECONDS=N` builds and calls it.
#
#   run_fuzz.sh SECONDS [TARGET ...]
#
# Each target starts from our seeds (tests/fuzz/corpus/NAME) and the kept
# crashes (tests/fuzz/crashes/NAME); what it learns goes to
# build/fuzz/corpus/NAME, and the input of a fault to
# build/fuzz/artifacts/NAME/. Copy such an input into tests/fuzz/crashes/NAME/
# to replay it in every test run from then on. FUZZ_FORK=K runs K worker
# processes a target. A unit that runs longer than FUZZ_TIMEOUT seconds
# (default 5) is a slow unit: its input is kept like a crash's (timeout-*),
# and it counts as a fault. The exit status is 1 when a target found a
# fault or a slow unit.
set -u
seconds=${1:?usage: run_fuzz.sh SECONDS [TARGET ...]}
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$root/build/fuzz/bin
out=$root/build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$bin"/fuzz_*; do targets+=("$(basename "$t" | sed 's/^fuzz_//')"); done
fi

options=(-max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-5}" -print_final_stats=1
         -entropic_scale_per_exec_time=1)
[ -n "${FUZZ_FORK:-}" ] && options+=(-fork="$FUZZ_FORK")
# Inputs longer than libFuzzer's default, where a target needs them: NC
# programs across two of the module's 32 KiB read buffers, and DXF drawings of
# every kind the reader takes in.
declare -A max_len=([nc_program]=98304 [dxf_open]=32768)
# The dictionary of a target, where it has one other than tests/fuzz/NAME.dict.
declare -A dict=([dxf_open]=dxf.dict)
# The one leak of a system library the sanitizer builds know (tests/lsan.supp).
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Where i386 programs run through qemu-i386 (tools/setup.sh), LeakSanitizer
# can't stop a target's threads and would hang it at its first leak check.
if sh "$root/tools/i386_emulated.sh"; then
  echo "run_fuzz.sh: i386 programs run through qemu-i386 here: no leak check, and far fewer executions"
  options+=(-detect_leaks=0)
fi

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t" "$out/logs"
  extra=()
  words=$root/tests/fuzz/${dict[$t]:-$t.dict}
  [ -f "$words" ] && extra+=(-dict="$words")
  [ -n "${max_len[$t]:-}" ] && extra+=(-max_len="${max_len[$t]}")
  seeds=("$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/crashes/$t" ] && seeds+=("$root/tests/fuzz/crashes/$t")
  (cd "$out/artifacts/$t" && exec "$bin/fuzz_$t" "${options[@]}" "${extra[@]}" \
      -artifact_prefix="$out/artifacts/$t/" "$out/corpus/$t" "${seeds[@]}" \
      > "$out/logs/$t.log" 2>&1) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done

printf '%-12s %14s %10s %8s %11s\n' target executions exec/s faults "slow units"
for t in "${targets[@]}"; do
  log=$out/logs/$t.log
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  if [ -z "$runs" ]; then  # fork mode: the last status line counts every worker
    runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
  fi
  rate=$(grep -o 'average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  if [ -z "$rate" ]; then
    rate=$(grep -o 'exec/s [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
  fi
  faults=$(find "$out/artifacts/$t" -type f \( -name 'crash-*' -o -name 'leak-*' \
           -o -name 'oom-*' \) | wc -l)
  slow=$(find "$out/artifacts/$t" -type f -name 'timeout-*' | wc -l)
  # Fork mode counts its workers' in its status lines, kept or not.
  counts=$(grep -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$log" | tail -n 1 | grep -o '[0-9/]*$')
  if [ -n "$counts" ]; then
    IFS=/ read -r ooms timeouts crashes <<< "$counts"
    [ "$timeouts" -gt "$slow" ] && slow=$timeouts
    [ $((ooms + crashes)) -gt "$faults" ] && faults=$((ooms + crashes))
  fi
  printf '%-12s %14s %10s %8s %11s\n' "$t" "${runs:-?}" "${rate:-?}" "$faults" "$slow"
  [ "$faults" -ne 0 ] || [ "$slow" -ne 0 ] && status=1
done
[ "$status" -ne 0 ] && echo "a target found a fault or a slow unit: see build/fuzz/logs and build/fuzz/artifacts"
exit $status
