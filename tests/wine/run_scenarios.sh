#!/usr/bin/env bash
# Runs every scenario session through the Windows runner, xphost.exe with
# ncxp.dll, under wine in one throwaway prefix, and compares each transcript
# with the expected file of the Linux runner, exactly as the Linux scenario
# tests do (tests/run_scenario.sh, the same arguments, the same folder).
# Then checks that the system loader's thread notifications reach the DLL,
# and that a program past 2 GiB opens.
#
#   run_scenarios.sh WIN32_BIN SCENARIOS_DIR
#
# WIN32_BIN holds xphost.exe and ncxp.dll. Prints PASS, FAIL (with the diff)
# or SKIP (with the reason) for each scenario. Exit status 0 only when every
# scenario that ran passed, at least one ran, and the loader check passed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_env.sh"

readonly kRefusal='is not supported by this runner'
# What a scenario can ask of the runner that a runner may refuse, each as a
# session line that asks for it (uses_probe finds the scenarios that do).
readonly PROBES=('save probe.dxf' 'save probe.svg' 'save probe.png' 'open probe.dxf')

bin=$(realpath -m "${1:?usage: run_scenarios.sh WIN32_BIN SCENARIOS_DIR}")
scenarios=$(realpath -m "${2:?usage: run_scenarios.sh WIN32_BIN SCENARIOS_DIR}")
exe=$bin/xphost.exe
refused=()
passed=0 failed=0 skipped=0

check_binaries() {
  local file
  for file in "$exe" "$bin/ncxp.dll"; do
    [ -f "$file" ] || { wine_fail "$file is missing: build the win32 preset first (make build)"; return 1; }
  done
}

# The runner must start under wine and answer a call without arguments with
# its usage and status 2; anything else is a wine that can't run it.
check_wine_runs() {
  local out status
  out=$(wine "$exe" 2>&1)
  status=$?
  [ "$status" -eq 2 ] && grep -q '^Usage: xphost' <<<"$out" && return 0
  wine_fail "wine cannot run xphost.exe (exit status $status):"
  sed 's/^/  /' <<<"$out" | head -n 20
  return 1
}

# Asks the runner for each probe line; those it refuses go into `refused`
# as "PROBE|WHAT THE RUNNER SAID".
probe_refusals() {
  local dir=$wine_prefix_dir/probe line said
  mkdir -p "$dir"
  for line in "${PROBES[@]}"; do
    echo "$line" >"$dir/probe.session"
    (cd "$dir" && wine "$exe" probe.session) >"$dir/transcript" 2>&1
    said=$(grep -o "[^:]*$kRefusal" "$dir/transcript" | head -n 1)
    [ -n "$said" ] && refused+=("$line|${said# }")
  done
  rm -rf "$dir"
}

# The session lines or runner arguments of a scenario that use a probe's
# feature: `open FILE`, `save FILE.EXT`, or an argument FILE.EXT (--out).
uses_probe() {
  local probe=$1 dir=$2 name=$3 files=("$2/$3.session")
  if [ -f "$dir/$name.args" ]; then
    local arg
    while IFS= read -r arg; do
      [ -n "$arg" ] && [ -f "$dir/$arg" ] && files+=("$dir/$arg")
    done <"$dir/$name.args"
  fi
  case "$probe" in
    open*) grep -Eqi '^[[:space:]]*open[[:space:]]' "${files[@]}" ;;
    save*)
      local ext=${probe##*.}
      grep -Eqi "^[[:space:]]*save[[:space:]].*\\.$ext\"?[[:space:]]*\$" "${files[@]}" ||
        { [ -f "$dir/$name.args" ] && grep -Eqi "\\.$ext\$" "$dir/$name.args"; }
      ;;
  esac
}

# The reason to skip a scenario, or nothing.
skip_reason() {
  local entry
  for entry in "${refused[@]}"; do
    if uses_probe "${entry%%|*}" "$1" "$2"; then
      echo "the runner says \"${entry#*|}\""
      return
    fi
  done
}

run_one() {
  local session=$1 dir name rel reason out
  dir=$(dirname "$session")
  name=$(basename "$session" .session)
  rel=${session#"$scenarios"/}
  rel=${rel%.session}
  reason=$(skip_reason "$dir" "$name")
  if [ -n "$reason" ]; then
    echo "SKIP $rel: $reason"
    skipped=$((skipped + 1))
    return
  fi
  if out=$(XP_WINE_XPHOST=$exe "$here/../run_scenario.sh" "$here/xphost_under_wine.sh" "$session" 2>&1); then
    echo "PASS $rel"
    passed=$((passed + 1))
  else
    echo "FAIL $rel"
    sed 's/^/  /' <<<"$out"
    failed=$((failed + 1))
  fi
  wine_reset_registry || failed=$((failed + 1))
}

run_all() {
  local sessions session
  mapfile -t sessions < <(find "$scenarios" -name '*.session' | LC_ALL=C sort)
  [ ${#sessions[@]} -gt 0 ] || { wine_fail "no scenario sessions in $scenarios"; return 1; }
  for session in "${sessions[@]}"; do
    [ -f "${session%.session}.expected" ] && run_one "$session"
  done
  [ "$passed" -gt 0 ] || { wine_fail "no scenario ran"; return 1; }
}

main() {
  local start=$SECONDS status=0
  check_binaries || return 1
  wine_start "$exe" || return 1
  check_wine_runs || return 1
  probe_refusals
  run_all || status=1
  wine_check_all_keys || status=1
  "$here/check_loader.sh" "$exe" || status=1
  "$here/check_large_program.sh" "$exe" || status=1
  echo "wine: $passed passed, $failed failed, $skipped skipped, in $((SECONDS - start)) s"
  [ "$failed" -eq 0 ] || status=1
  return $status
}

trap wine_stop EXIT
trap 'exit 143' TERM INT
main
