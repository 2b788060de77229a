#!/usr/bin/env python3
"""The test command's summary of one CTest run, suite by suite: how many
tests of each label passed, failed, were skipped by the test itself (with
the reason it gave) or did not run for want of a program (with the
program and its package).

    summary.py BUILD_DIR RESULTS_XML

RESULTS_XML is the run's `ctest --output-junit` report; the labels come
from `ctest --show-only=json-v1` in BUILD_DIR, the missing programs from
BUILD_DIR/disabled-tests.txt (written at configure time). A test with
several labels counts in the first of SUITES it has (a soak test is a Wine
test), a label not listed there is a suite of its own.
"""

import collections
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SUITES = ["unit", "render", "bench", "x11", "wayland", "wine", "package"]
COLUMNS = ("passed", "failed", "skipped", "not run")


def suite_of(labels):
    return next((s for s in SUITES if s in labels), labels[0] if labels else "(no label)")


def labels_by_test(build):
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True).stdout
    labels = {}
    for test in json.loads(listing)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        labels[test["name"]] = properties.get("LABELS", [])
    return labels


def missing_programs(build):
    path = os.path.join(build, "disabled-tests.txt")
    missing = collections.defaultdict(list)
    if os.path.exists(path):
        for line in open(path):
            test, _, what = line.rstrip("\n").partition("\t")
            if what not in missing[test]:
                missing[test].append(what)
    return missing


def main():
    build, results = sys.argv[1:3]
    labels = labels_by_test(build)
    missing = missing_programs(build)
    counts = collections.defaultdict(collections.Counter)
    skipped, not_run = [], collections.defaultdict(list)
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        name, status = case.get("name"), case.get("status")
        suite = suite_of(labels.get(name, []))
        if status == "run":
            counts[suite]["passed"] += 1
        elif status == "fail":
            counts[suite]["failed"] += 1
        elif status == "disabled":
            counts[suite]["not run"] += 1
            not_run[", ".join(missing.get(name, ["disabled"]))].append(name)
        else:
            # Skipped by the test itself: its last line says why.
            counts[suite]["skipped"] += 1
            said = (case.findtext("system-out") or "").strip().splitlines()
            skipped.append(f"{name}: {said[-1] if said else 'skipped'}")

    print("== summary: the release build's tests, suite by suite")
    width = max(len(s) for s in counts) if counts else 5
    print(f"  {'suite':{width}}  " + "  ".join(f"{c:>7}" for c in COLUMNS))
    order = [s for s in SUITES if s in counts] + sorted(s for s in counts if s not in SUITES)
    for suite in order:
        print(f"  {suite:{width}}  " + "  ".join(f"{counts[suite][c]:7d}" for c in COLUMNS))
    for why, names in not_run.items():
        print(f"  not run, {why}: {', '.join(names)}")
    for line in skipped:
        print(f"  skipped: {line}")
    if not not_run and not skipped:
        print("  every suite ran in full")
    return 0


if __name__ == "__main__":
    sys.exit(main())
