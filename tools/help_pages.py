#!/usr/bin/env python3
"""The manual page and the bash completion of xphost, made from its --help.

    help_pages.py XPHOST OUT_DIR

Writes OUT_DIR/xphost.1 and OUT_DIR/xphost.bash: one source, the option
table that --help prints, so that neither can drift from the program.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"^\s+(-[^\s]+)(?: ([^\s].*?))?(?:\s{2,}(.*))?$")
GROUP = re.compile(r"^\[Option Group: (.*)\]$")
POSITIONAL = re.compile(r"^\s+([a-z]+) ([A-Z.]+(?: \.\.\.)?)\s{2,}(.*)$")
# What the completion offers after an option, by the name of its value.
FORMATS = "txt dxf svg png"


class Help:
    def __init__(self, text):
        lines = text.splitlines()
        self.usage, self.description, self.groups, self.footer = [], [], [], []
        group = ("General", "", [])
        self.groups.append(group)
        part = "usage"
        last = None
        for line in lines:
            if part == "usage":
                if line.strip():
                    self.usage.append(line.replace("Usage: ", "", 1).strip())
                else:
                    part = "description"
                continue
            if part == "description":
                if line.strip():
                    self.description.append(line.strip())
                else:
                    part = "options"
                continue
            if part == "options":
                found = GROUP.match(line.strip())
                if found:
                    group = (found.group(1), "", [])
                    self.groups.append(group)
                    last = None
                    continue
                if not line.strip():
                    part = "footer"
                    continue
                if line.strip() in ("Options:", "Positionals:"):
                    continue
                option = OPTION.match(line) or POSITIONAL.match(line)
                if option:
                    names, value, text = option.group(1), option.group(2) or "", option.group(3) or ""
                    last = [names.split(","), value.replace(" ...", ""), [text] if text else []]
                    group[2].append(last)
                elif last is not None and line.startswith(" " * 20):
                    last[2].append(line.strip())
                elif not group[1] and not group[2]:
                    group = (group[0], line.strip(), group[2])
                    self.groups[-1] = group
                continue
            self.footer.append(line)

    def options(self):
        for _, _, entries in self.groups:
            for names, value, text in entries:
                if names[0].startswith("-"):
                    yield names, value, " ".join(text)


def roff(text):
    return text.replace("\\", "\\e").replace("-", "\\-").replace("'", "\\(aq")


def man_page(help_text, version):
    help = Help(help_text)
    out = ['.TH XPHOST 1 "" "%s" "User Commands"' % roff(version), ".SH NAME",
           "xphost \\- convert NC milling programs into drawings, and replay CAD sessions",
           ".SH SYNOPSIS", ".nf"]
    out += [roff("xphost " + line.split("xphost ", 1)[-1]) for line in help.usage]
    out += [".fi", ".SH DESCRIPTION", roff(" ".join(help.description)), ".SH OPTIONS"]
    for name, about, entries in help.groups:
        if not entries:
            continue
        out.append(".SS " + roff(name))
        if about:
            out.append(roff(about[0].upper() + about[1:]) + ".")
        for names, value, text in entries:
            shown = ", ".join("\\fB%s\\fR" % roff(n) for n in names)
            if value:
                shown += " \\fI%s\\fR" % roff(value)
            out += [".TP", shown, roff(" ".join(text))]
    section = None
    for line in help.footer:
        if line.startswith("Examples:"):
            out += [".SH EXAMPLES", ".nf"]
            section = "examples"
        elif line.startswith("Exit status:"):
            out += [".fi", ".SH EXIT STATUS", roff(line[len("Exit status:"):].strip())]
            section = "status"
        elif section == "examples" and line.strip():
            out.append(roff(line.strip()))
        elif section == "status" and line.strip():
            out.append(roff(line.strip()))
    out += [".SH SEE ALSO", "The README and docs/ of the project, installed beside this page."]
    return "\n".join(out) + "\n"


def completion(help_text):
    help = Help(help_text)
    words, files, folders, choices, values = [], [], [], {}, []
    for names, value, _ in help.options():
        words += names
        if not value:
            continue
        if "|" in value:
            for name in names:
                choices[name] = value.replace("|", " ")
        elif value.startswith("EXT"):
            for name in names:
                choices[name] = FORMATS
        elif value == "DIR":
            folders += names
        elif value.startswith("FILE"):
            files += names
        else:
            values += names
    cases = []
    for name, offered in sorted(choices.items()):
        cases.append('    %s) COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;' % (name, offered))
    if folders:
        cases.append('    %s) COMPREPLY=($(compgen -d -- "$cur")); return ;;' % "|".join(folders))
    if files:
        cases.append('    %s) COMPREPLY=($(compgen -f -- "$cur")); return ;;' % "|".join(files))
    if values:
        cases.append("    %s) return ;;" % "|".join(values))
    return """# bash completion of xphost, made from its --help
_xphost() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
%s
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "%s" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _xphost xphost
""" % ("\n".join(cases), " ".join(words))


def main():
    xphost, out_dir = sys.argv[1], sys.argv[2]
    help_text = subprocess.run([xphost, "--help"], check=True, capture_output=True, text=True).stdout
    version = subprocess.run([xphost, "--version"], check=True, capture_output=True, text=True).stdout
    with open(out_dir + "/xphost.1", "w") as page:
        page.write(man_page(help_text, version.split(" (")[0].strip()))
    with open(out_dir + "/xphost.bash", "w") as script:
        script.write(completion(help_text))


if __name__ == "__main__":
    main()
