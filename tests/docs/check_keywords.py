#!/usr/bin/env python3
"""The session reference against the runner's own table of line kinds.

    check_keywords.py LINES_CPP SESSIONS_MD

LINES_CPP is host/session/lines.cpp, whose kLineKinds table lists every
line kind the runner accepts: {"keyword", handler, places, "usage"}.
SESSIONS_MD is docs/sessions.md, which gives each line kind a heading
"### `keyword`", then a fenced block of its forms and a line "Where: ...".

Every keyword of the table must have its heading, and every heading must
name a keyword of the table; each form of a kind's usage must stand in
its block, and its "Where:" must say the places of the table. Prints one
FAIL line for each thing that disagrees (exit 1), else one OK line.
"""
import re
import sys

PLACES = {
    "kAtTop": "outside a dialog",
    "kInDialog": "in an open dialog",
    "kAnywhere": "anywhere",
}

STRING = r'"(?:[^"\\]|\\.)*"'
ENTRY = re.compile(r'\{\s*"(\w+)"\s*,\s*\w+\s*,\s*(\w+)\s*,\s*((?:' + STRING + r'\s*)+)\}')


def unescape(literal):
    return re.sub(r'\\(.)', r'\1', literal[1:-1])


def table_kinds(source):
    """{keyword: (places, [forms])} from the kLineKinds table."""
    start = source.find("kLineKinds[] = {")
    if start < 0:
        return None
    end = source.find("\n};", start)
    kinds = {}
    for m in ENTRY.finditer(source[start:end]):
        usage = "".join(unescape(s) for s in re.findall(STRING, m.group(3)))
        kinds[m.group(1)] = (m.group(2), [f.strip() for f in usage.split("|")])
    return kinds


def documented_kinds(text):
    """{keyword: (where, [forms], heading line)} from the reference."""
    lines = text.split("\n")
    kinds = {}
    for i, line in enumerate(lines):
        m = re.match(r"### `([^`]*)`", line)
        if not m:
            continue
        keyword = m.group(1).split()[0] if m.group(1).split() else ""
        j = i + 1
        while j < len(lines) and not lines[j].strip():
            j += 1
        forms = []
        if j < len(lines) and lines[j].startswith("```"):
            j += 1
            while j < len(lines) and not lines[j].startswith("```"):
                forms.append(lines[j].strip())
                j += 1
            j += 1
        while j < len(lines) and not lines[j].strip():
            j += 1
        where = None
        if j < len(lines):
            w = re.match(r"Where: (.*?)\.?$", lines[j])
            where = w.group(1) if w else None
        kinds[keyword] = (where, forms, i + 1)
    return kinds


def check(lines_cpp, sessions_md):
    with open(lines_cpp, encoding="utf-8") as f:
        table = table_kinds(f.read())
    with open(sessions_md, encoding="utf-8") as f:
        doc = documented_kinds(f.read())
    if not table:
        return ["FAIL %s: no kLineKinds table found" % lines_cpp]
    fails = []
    for keyword, (places, forms) in table.items():
        if keyword not in doc:
            fails.append("FAIL `%s`: accepted by the runner, no heading in %s"
                         % (keyword, sessions_md))
            continue
        where, documented, line = doc[keyword]
        for form in forms:
            if form not in documented:
                fails.append("FAIL `%s`: the form `%s` is missing under its heading (line %d)"
                             % (keyword, form, line))
        want = PLACES.get(places, places)
        if where != want:
            fails.append("FAIL `%s`: the runner takes it %s, the reference says %s (line %d)"
                         % (keyword, want, where or "nothing", line))
    for keyword, (_, _, line) in doc.items():
        if keyword not in table:
            fails.append("FAIL `%s`: documented (line %d), not accepted by the runner"
                         % (keyword, line))
    if not fails:
        return ["OK %d line kinds, each documented as the runner takes it" % len(table)]
    return fails


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    result = check(sys.argv[1], sys.argv[2])
    print("\n".join(result))
    return 1 if result[0].startswith("FAIL") else 0


if __name__ == "__main__":
    sys.exit(main())
