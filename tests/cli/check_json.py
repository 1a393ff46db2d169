#!/usr/bin/env python3
"""--json, run by run: each row runs xphost in a fresh folder, and every
object it writes must hold to the schema in docs/ and say what the run did.

    check_json.py XPHOST
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

XPHOST = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCHEMA = json.load(open(os.path.join(ROOT, "docs", "run_report.schema.json")))
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def run(folder, *args):
    done = subprocess.run([XPHOST, *args], cwd=folder, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def objects(text):
    reports = [json.loads(line) for line in text.splitlines()]
    for report in reports:
        VALIDATOR.validate(report)
    return reports


def drill(folder):
    status, out, _ = run(folder, "--import", "drill.nc", "--out", "drill.png", "--json", "-q")
    [r] = objects(out)
    assert status == 0 and r["status"] == "done" and r["exit_status"] == 0, r
    assert r["dialect"] == "ngc" and r["reading"][0].startswith("read as an NGC program"), r
    assert r["units"] == "mm" and r["lines"] == {"read": 39, "as_numbered": 39}, r
    entities = r["entities"]
    assert entities["total"] == 60 == sum(entities["by_kind"].values()) == sum(entities["by_layer"].values())
    assert entities["by_kind"]["point"] == 12 and entities["by_layer"]["holes"] == 12, entities
    # The box of the toolpath, its labels left out; the depths it drills to.
    assert r["extents"] == {"x": [0, 115], "y": [0, 75], "z": [-15, 2]}, r["extents"]
    assert r["outputs"] == [{"path": "drill.png", "bytes": os.path.getsize(os.path.join(folder, "drill.png"))}]


def questions_and_warnings(folder):
    status, out, _ = run(folder, "--import", "warned.nc", "--dialect", "module", "--divisor", "1",
                         "--json")
    [r] = objects(out)
    assert status == 0 and r["dialect"] == "module" and r["units"] == "mm", r
    assert r["extents"]["z"] is None, r["extents"]
    assert r["questions"] == {"count": 2, "lines": [3, 5], "more": False}, r["questions"]
    assert r["warnings"] == [{"text": "Radius too small", "count": 3, "lines": [2, 4, 6], "more": False}]
    assert r["outputs"] == [] and r["stopped_at"] is None, r


def stopped(folder):
    status, out, _ = run(folder, "--import", "bad.nc", "--dialect", "module", "--stop-on-error",
                         "--json", "-q")
    [r] = objects(out)
    assert status == 3 and r["status"] == "stopped" and r["stopped_at"] == 2, r
    assert r["lines"]["read"] == 2, r


def batch_into_a_file(folder):
    status, out, err = run(folder, "--import", "drill.nc", "missing.nc", "warned.nc", "--out-dir", "out",
                           "--format", "txt,dxf", "--json=report.json")
    assert status == 1 and out == "", (status, out)
    reports = objects(open(os.path.join(folder, "report.json")).read())
    assert [r["file"] for r in reports] == ["drill.nc", "missing.nc", "warned.nc"], reports
    assert [r["status"] for r in reports] == ["done", "failed", "done"], reports
    assert reports[1]["errors"] == ["cannot open missing.nc: No such file or directory"], reports[1]
    assert [o["path"] for o in reports[2]["outputs"]] == ["out/warned.txt", "out/warned.dxf"]


def batch_on_standard_output(folder):
    status, out, _ = run(folder, "-j", "3", "--import", "warned.nc", "bad.nc", "drill.nc", "--out-dir",
                         "out", "--format", "svg", "--json", "-q")
    assert status == 0, status
    assert [r["file"] for r in objects(out)] == ["warned.nc", "bad.nc", "drill.nc"]


def drawing(folder):
    run(folder, "--import", "drill.nc", "--out", "drill.dxf", "-q")
    status, out, _ = run(folder, "--open", "drill.dxf", "--explode", "--out", "x.svg", "--json", "-q")
    [r] = objects(out)
    assert status == 0 and r["kind"] == "drawing" and r["dialect"] is None, r
    assert r["entities"]["by_kind"]["polyline"] == 22 and r["lines"] is None, r


def failed(folder):
    status, out, _ = run(folder, "--import", "drill.nc", "--out", "nowhere/x.png", "--json")
    [r] = objects(out)
    assert status == 1 and r["status"] == "failed" and r["entities"] is None, r
    assert r["errors"] == ["cannot write nowhere/x.png: No such file or directory"], r


CASES = [drill, questions_and_warnings, stopped, batch_into_a_file, batch_on_standard_output, drawing,
         failed]


def main():
    fixtures = tempfile.mkdtemp()
    try:
        shutil.copy(os.path.join(ROOT, "examples", "drill.nc"), fixtures)
        for name in ("bad.nc", "warned.nc"):
            shutil.copy(os.path.join(HERE, name), fixtures)
        failures = 0
        for case in CASES:
            folder = os.path.join(fixtures, case.__name__)
            shutil.copytree(fixtures, folder, ignore=shutil.ignore_patterns(*[c.__name__ for c in CASES]))
            try:
                case(folder)
                print("PASS", case.__name__)
            except (AssertionError, jsonschema.ValidationError, json.JSONDecodeError, ValueError) as e:
                failures += 1
                print("FAIL", case.__name__, str(e)[:2000])
        return 1 if failures else 0
    finally:
        shutil.rmtree(fixtures)


if __name__ == "__main__":
    sys.exit(main())
