#!/usr/bin/env python3
"""The options table of the README against what xphost --help lists.

    check_options.py XPHOST README_MD [DOC_MD ...]

README_MD holds the one table of xphost's options: a table whose header's
first cell is "option", each row naming its options in backquotes in its
first cell (`--divisor N`, `--line-numbers`, `--no-line-numbers`). Every
option that `XPHOST --help` lists must have its row, one only, and every
option of a row must be one --help lists. The DOC_MDs must hold no such table of their
own: they link to the README's. Prints one FAIL line for each thing that
disagrees (exit 1), else one OK line.
"""
import re
import subprocess
import sys

# An option as --help and the table spell it: -q, --quiet, --chord-tolerance.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_options(xphost):
    """The options of --help: the first column of each line that starts with
    a dash after its indent (`  -h,--help   print this help and exit`)."""
    run = subprocess.run([xphost, "--help"], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    options = set()
    for line in run.stdout.split("\n"):
        m = re.match(r"\s+(--?[A-Za-z][\w-]*(?:,--?[A-Za-z][\w-]*)*)(?:\s|$)", line)
        if m:
            options.update(OPTION.findall(m.group(1)))
    return options


def option_tables(text):
    """[(line number, [(row's line number, first cell)])] of each table whose
    header's first cell is "option"."""
    lines = text.split("\n")
    tables = []
    for i, line in enumerate(lines):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or cells[0] != "option":
            continue
        rows = []
        j = i + 2  # past the header and its |---| line
        while j < len(lines) and lines[j].startswith("|"):
            rows.append((j + 1, lines[j].strip().strip("|").split("|")[0]))
            j += 1
        tables.append((i + 1, rows))
    return tables


def documented_options(rows):
    """{option: [line numbers of its rows]} from the first cells' backquoted
    words."""
    options = {}
    for line, cell in rows:
        for code in re.findall(r"`([^`]*)`", cell):
            for option in OPTION.findall(code):
                lines = options.setdefault(option, [])
                if line not in lines:
                    lines.append(line)
    return options


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check(xphost, readme, others):
    listed = help_options(xphost)
    if not listed:
        return ["FAIL %s --help printed no options" % xphost]
    tables = option_tables(read(readme))
    if len(tables) != 1:
        return ["FAIL %s: %d tables of options, not one" % (readme, len(tables))]
    documented = documented_options(tables[0][1])
    fails = []
    for option in sorted(listed - set(documented)):
        fails.append("FAIL `%s`: listed by --help, no row in %s" % (option, readme))
    for option in sorted(set(documented) - listed):
        fails.append("FAIL `%s`: documented (%s line %d), not listed by --help"
                     % (option, readme, documented[option][0]))
    for option, lines in sorted(documented.items()):
        if len(lines) > 1:
            fails.append("FAIL `%s`: in %d rows of %s (lines %s)"
                         % (option, len(lines), readme, ", ".join(map(str, lines))))
    for path in others:
        for line, _ in option_tables(read(path)):
            fails.append("FAIL %s line %d: a table of options of its own; link to %s"
                         % (path, line, readme))
    if not fails:
        return ["OK %d options, each listed by --help and documented once" % len(listed)]
    return fails


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    result = check(sys.argv[1], sys.argv[2], sys.argv[3:])
    print("\n".join(result))
    return 1 if result[0].startswith("FAIL") else 0


if __name__ == "__main__":
    sys.exit(main())
