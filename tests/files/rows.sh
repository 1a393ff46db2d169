# The row runner that the tables of this folder share, sourced by each: the
# checks of a row, the names its folder must hold, and its outcome. The
# table sets `work` (its scratch folder: `before/` as the user had it,
# `stdout` and `stderr` of the run) and `fail=0`; a failed row sets
# `fail=1`.
#
# The checks a row may name:
#   err:TEXT   standard error holds TEXT    out:TEXT  standard output holds TEXT
#   kept:FILE  FILE is byte for byte as before the run
#   new:FILE   FILE was written anew
#   same:FILE:OTHER   FILE is byte for byte OTHER (a path in the scratch
#              folder: before/NAME as the user had it, or a table's own)
#   link:NAME:TARGET  NAME is still a symbolic link to TARGET
#   mode:FILE:BITS    FILE has the permission bits BITS (octal)
#   has:FILE:TEXT     FILE holds TEXT
#   eof:FILE   FILE is a whole DXF drawing (its last line EOF)
#   extra:NAME,NAME   names the folder holds besides the user's files (the
#              table compares the names: see names_problem)

# Whether the check $2 holds of the run in folder $1.
check() {
  local dir=$1 what=$2 rest=${2#*:}
  case "$what" in
    err:*) grep -qF -- "$rest" "$work/stderr" ;;
    out:*) grep -qF -- "$rest" "$work/stdout" ;;
    kept:*) cmp -s "$dir/$rest" "$work/before/$rest" ;;
    new:*) [ -f "$dir/$rest" ] && ! cmp -s "$dir/$rest" "$work/before/$rest" ;;
    same:*) cmp -s "$dir/${rest%%:*}" "$work/${rest#*:}" ;;
    link:*) [ -L "$dir/${rest%%:*}" ] && [ "$(readlink "$dir/${rest%%:*}")" = "${rest#*:}" ] ;;
    mode:*) [ "$(stat -c %a "$dir/${rest%%:*}")" = "${rest#*:}" ] ;;
    has:*) grep -qF -- "${rest#*:}" "$dir/${rest%%:*}" ;;
    eof:*) [ "$(tail -n 1 "$dir/$rest")" = EOF ] ;;
    extra:*) ;;
    *) echo "unknown check $what"; return 1 ;;
  esac
}

# The problem of folder $1 holding other names than the lines of $2, or
# nothing.
names_problem() {
  local names want
  names=$(ls -A "$1" | LC_ALL=C sort)
  want=$(echo "$2" | LC_ALL=C sort)
  [ "$names" = "$want" ] ||
    echo "the folder holds other names: $(diff <(echo "$want") <(echo "$names") | grep '^[<>]' | tr '\n' ' ')"
}

# Says the outcome of row $1 (FAIL followed by $2, then the problems given
# after it, and the run's first lines of standard error), or PASS.
report() {
  local name=$1 detail=$2
  shift 2
  if [ $# -eq 0 ]; then
    echo "PASS $name"
    return
  fi
  fail=1
  echo "FAIL $name$detail"
  printf '  %s\n' "$@"
  sed 's/^/  stderr: /' "$work/stderr" | head -n 5
}
