#!/usr/bin/env bash
# The registry file at scale: a regedit export (UTF-16LE, CR-LF) of 200,000
# values in 20,000 keys, loaded by a run that changes nothing (the file is
# not written) and by one that confirms the explode settings (the file is
# written back with that value). Best of three runs each; prints the figures
# and keeps them in bench/out/registry.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/linux/bin
out=bench/out
keys=${REGISTRY_BENCH_KEYS:-20000}
per_key=${REGISTRY_BENCH_VALUES:-10}
mkdir -p "$out"
reg=$out/registry.reg

python3 - "$reg" "$keys" "$per_key" <<'PY'
import sys
path, keys, per_key = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
lines = ["Windows Registry Editor Version 5.00", ""]
for k in range(keys):
    lines.append("[HKEY_CURRENT_USER\\Software\\Bench\\Key%05d]" % k)
    for v in range(per_key):
        data = ",".join("%02x" % ((k + v + i) & 255) for i in range(16))
        lines.append('"Value%03d"=hex:%s' % (v, data))
    lines.append("")
text = "\r\n".join(lines) + "\r\n"
with open(path, "wb") as f:
    f.write(b"\xff\xfe" + text.encode("utf-16-le"))
PY
printf '# nothing changes\n' >"$out/registry_kept.session"
printf 'event 12\ncommand EXPLOPT\nchoose 1030\nset 1033 25\nclick 1\n' \
  >"$out/registry_changed.session"

# The best of three runs of one session, in seconds.
best() {
  local session=$1 best= start end s
  for _ in 1 2 3; do
    cp "$reg" "$out/registry_run.reg"
    start=$(date +%s.%N)
    "$bin/xphost" --registry "$out/registry_run.reg" "$session" >/dev/null
    end=$(date +%s.%N)
    s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v s="$s" -v b="$best" 'BEGIN { exit !(s < b) }'; then
      best=$s
    fi
  done
  echo "$best"
}

kept=$(best "$out/registry_kept.session")
cmp -s "$reg" "$out/registry_run.reg" ||
  { echo "bench: the unchanged file was written" >&2; exit 1; }
changed=$(best "$out/registry_changed.session")
{
  echo "registry file: $((keys * per_key)) values in $keys keys," \
       "$(stat -c %s "$reg") bytes (UTF-16LE)"
  echo "load, nothing changed (not written): $kept s"
  echo "load and write back one changed value: $changed s"
} | tee "$out/registry.txt"
rm -f "$out/registry_run.reg"
