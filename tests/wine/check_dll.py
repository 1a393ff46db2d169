#!/usr/bin/env python3
"""Checks ncxp.dll as built, the way a Windows host would meet it:

- it exports nothing: no export table, or one with no entries;
- it imports only host services from the runner (each declared in
  shell/host.h) and functions of system DLLs: a runtime DLL of the compiler
  that the host's machine wouldn't have, or a runner internal that the real
  host wouldn't export, is a fault;
- its resources hold the two dialog templates under their names, each with
  its caption, and a version resource naming the file's version.

    check_dll.py OBJDUMP NCXP_DLL HOST_H

Prints one PASS or FAIL line a check, with the reason; exit status 0 only
when every check passed.
"""
import os
import re
import struct
import subprocess
import sys

RUNNER = "xphost.exe"
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "msvcrt.dll",
               "comctl32.dll", "comdlg32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
               "ntdll.dll"}
RT_DIALOG = 5
RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
TEMPLATES = {"IDD_DLGISO": "Iso options", "IDD_DLGEXPL": "Explode options"}


class Failure(Exception):
    pass


# ---- What objdump says --------------------------------------------------------

def export_counts(dump):
    """(address table entries, name pointers) of the export table, or None."""
    if "The Export Tables" not in dump:
        return None
    counts = re.search(r"Number in:\s*\n\s*Export Address Table\s+([0-9a-fA-F]+)\s*\n"
                       r"\s*\[Name Pointer/Ordinal\] Table\s+([0-9a-fA-F]+)", dump)
    if not counts:
        raise Failure("objdump shows an export table whose entries can't be read")
    return int(counts.group(1), 16), int(counts.group(2), 16)


def imports(dump):
    """{DLL name: [function names]} from objdump's import tables."""
    found, dll = {}, None
    for line in dump.splitlines():
        name = re.match(r"\s*DLL Name: (\S+)", line)
        if name:
            dll = name.group(1)
            found[dll] = []
        elif dll and re.match(r"\t[0-9a-f]+\t", line):
            found[dll].append(line.split()[-1])
    return found


def host_services(host_h):
    """The names of the services that shell/host.h declares."""
    with open(host_h, encoding="utf-8") as f:
        return set(re.findall(r"\bXPCALL\s+(\w+)\s*\(", f.read()))


def check_exports(dump):
    counts = export_counts(dump)
    if counts is None:
        return "no export table"
    if counts != (0, 0):
        raise Failure("the DLL exports %d functions, %d by name" % counts)
    return "an empty export table"


def check_imports(dump, services):
    found = imports(dump)
    others = sorted(d for d in found if d.lower() != RUNNER and d.lower() not in SYSTEM_DLLS)
    if others:
        raise Failure("imports from DLLs that are neither the runner nor the system's: "
                      + ", ".join(others))
    from_runner = next((f for d, f in found.items() if d.lower() == RUNNER), [])
    if not from_runner:
        raise Failure("imports nothing from %s: the host services don't reach it" % RUNNER)
    strange = sorted(f for f in from_runner if f.split("@")[0] not in services)
    if strange:
        raise Failure("imports from %s what is no host service: %s" % (RUNNER, ", ".join(strange)))
    system = sorted(d for d in found if d.lower() != RUNNER)
    return "%d host services from %s, the rest from %s" % (len(from_runner), RUNNER,
                                                          ", ".join(system))


# ---- The resource section -------------------------------------------------------

class Image:
    """A PE file's bytes and its sections, to read by relative address."""

    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise Failure("not a PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise Failure("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x10B:
            raise Failure("not a 32-bit PE file")
        self.resource_rva = struct.unpack_from("<I", data, optional + 96 + 2 * 8)[0]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8xIIII", data, table + 40 * i)
                         for i in range(sections)]

    def offset(self, rva):
        for size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise Failure("address %#x lies in no section" % rva)


def directory_entries(image, base, offset):
    """(name or id, is directory, offset) of each entry of a resource directory."""
    at = base + offset
    named, numbered = struct.unpack_from("<12xHH", image.data, at)
    for i in range(named + numbered):
        name, target = struct.unpack_from("<II", image.data, at + 16 + 8 * i)
        if name & 0x80000000:
            length = struct.unpack_from("<H", image.data, base + (name & 0x7FFFFFFF))[0]
            start = base + (name & 0x7FFFFFFF) + 2
            name = image.data[start:start + 2 * length].decode("utf-16-le")
        yield name, bool(target & 0x80000000), target & 0x7FFFFFFF


def read_text(data, at):
    """A NUL-terminated UTF-16 text at `at`: (text, offset after it)."""
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def skip_name_or_ordinal(data, at):
    if data[at:at + 2] == b"\xff\xff":
        return at + 4
    return read_text(data, at)[1]


def dialog_caption(template):
    """The caption of a dialog template, plain or extended."""
    extended = template[:4] == b"\x01\x00\xff\xff"
    at = 26 if extended else 18
    at = skip_name_or_ordinal(template, at)  # menu
    at = skip_name_or_ordinal(template, at)  # window class
    return read_text(template, at)[0]


def resources(image, wanted):
    """{name: bytes} of the resources of one type, by name or "#id"."""
    if not image.resource_rva:
        return {}
    base = image.offset(image.resource_rva)
    found = {}
    for kind, _, types in directory_entries(image, base, 0):
        if kind != wanted:
            continue
        for name, _, languages in directory_entries(image, base, types):
            for _, _, entry in directory_entries(image, base, languages):
                rva, size = struct.unpack_from("<II", image.data, base + entry)
                start = image.offset(rva)
                key = name if isinstance(name, str) else "#%d" % name
                found[key] = image.data[start:start + size]
    return found


def check_templates(path):
    with open(path, "rb") as f:
        templates = resources(Image(f.read()), RT_DIALOG)
    for name, caption in TEMPLATES.items():
        if name not in templates:
            raise Failure("no dialog template named %s among %s" % (name, sorted(templates) or
                                                                     "no dialog resources"))
        shown = dialog_caption(templates[name])
        if shown != caption:
            raise Failure('template %s has the caption "%s", expected "%s"' % (name, shown,
                                                                               caption))
    return ", ".join('%s ("%s")' % item for item in TEMPLATES.items())


def version_block(data, at):
    """(key, value bytes, children) of the block of a version resource at `at`."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    key, after = read_text(data, at + 6)
    value_at = (after + 3) & ~3
    value_end = value_at + (value_length * 2 if kind == 1 else value_length)
    children, child, end = [], (value_end + 3) & ~3, at + length
    while child < end:
        children.append(version_block(data, child))
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, data[value_at:value_end], children


def version_strings(data):
    """{name: text} of the version resource's string tables."""
    key, fixed, children = version_block(data, 0)
    if key != "VS_VERSION_INFO" or struct.unpack_from("<I", fixed)[0] != FIXED_FILE_INFO_SIGNATURE:
        raise Failure("the version resource is no VS_VERSION_INFO")
    return {name: text.decode("utf-16-le").rstrip("\0")
            for block, _, tables in children if block == "StringFileInfo"
            for _, _, strings in tables
            for name, text, _ in strings}


def check_version(path):
    with open(path, "rb") as f:
        found = resources(Image(f.read()), RT_VERSION)
    if not found:
        raise Failure("no version resource")
    strings = version_strings(next(iter(found.values())))
    missing = [name for name in ("FileVersion", "ProductVersion") if not strings.get(name)]
    if missing:
        raise Failure("the version resource has no %s" % " and no ".join(missing))
    return 'FileVersion "%s", ProductVersion "%s"' % (strings["FileVersion"],
                                                      strings["ProductVersion"])


def main(objdump, dll, host_h):
    if not os.path.isfile(dll):
        print("FAIL: %s is missing: build the win32 preset first (make build)" % dll)
        return 1
    dump = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                          text=True).stdout
    checks = [("exports", lambda: check_exports(dump)),
              ("imports", lambda: check_imports(dump, host_services(host_h))),
              ("dialog templates", lambda: check_templates(dll)),
              ("version resource", lambda: check_version(dll))]
    ok = True
    for title, check in checks:
        try:
            print("PASS %s: %s" % (title, check()))
        except (Failure, struct.error) as failure:
            print("FAIL %s: %s" % (title, failure))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: check_dll.py OBJDUMP NCXP_DLL HOST_H")
    sys.exit(main(*sys.argv[1:]))
