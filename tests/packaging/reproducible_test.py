#!/usr/bin/env python3
"""The release files rebuilt byte for byte, as anyone checking a download
would rebuild them: the source copied into another folder, configured and
built in a build folder of its own there, later, and the release script run
on it. Its SHA256SUMS (the installer, the zip and the .deb) and both
savers must equal those of the build under test.

Usage: reproducible_test.py --source DIR --build DIR [--jobs N] [--keep]
           -- CMAKE_ARGS...

CMAKE_ARGS are the settings of the build under test that change what goes
into the files (build type, web address, sound, hardening, the arm64 build). The date inside
the files comes from SOURCE_DATE_EPOCH, as the release script takes it:
from the environment, or from the last commit of the source.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

SAVERS = ("win32-i686/vermix2001.scr", "win32-x86_64/vermix2001.scr")
# Every program the release files hold, the build's one target for them.
TARGET = "release_programs"


def source_files(source):
    """The files of the source tree: what git tracks, and new files it does
    not ignore (so that work not yet committed is rebuilt too); without git,
    everything but the build folders."""
    done = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                          capture_output=True)
    if done.returncode == 0:
        names = [name for name in done.stdout.decode().split("\0") if name]
        return [name for name in names if os.path.isfile(os.path.join(source, name))]
    names = []
    for top, dirs, files in os.walk(source):
        dirs[:] = [d for d in dirs if not (top == source and d in ("build", ".git"))]
        names += [os.path.relpath(os.path.join(top, f), source) for f in files]
    return names


def source_date_epoch(source):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return os.environ["SOURCE_DATE_EPOCH"]
    done = subprocess.run(["git", "-C", source, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    if done.returncode != 0 or not done.stdout.strip():
        sys.exit("no git history: set SOURCE_DATE_EPOCH to the date the release files were made with")
    return done.stdout.strip()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def run(args, log, **kwargs):
    with open(log, "ab") as out:
        out.write(("$ " + " ".join(args) + "\n").encode())
        out.flush()
        done = subprocess.run(args, stdout=out, stderr=subprocess.STDOUT, **kwargs)
    if done.returncode != 0:
        with open(log, "rb") as f:
            sys.stdout.write(f.read()[-4000:].decode(errors="replace"))
        sys.exit(f"FAIL {args[0]} exited with {done.returncode} (log: {log})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True, help="the build under test, its release files made")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--keep", action="store_true", help="keep the second tree")
    parser.add_argument("cmake_args", nargs="*")
    options = parser.parse_args()
    source, build = os.path.abspath(options.source), os.path.abspath(options.build)
    sums = os.path.join(build, "dist", "SHA256SUMS")
    if not os.path.isfile(sums):
        sys.exit(f"FAIL no {sums}: make the release files first")

    root = tempfile.mkdtemp(prefix="vermix-rebuild-")
    # A failed run keeps its tree, to compare the files by hand.
    keep = options.keep
    started = time.monotonic()
    try:
        # Another folder name and depth than the build under test: paths
        # must not reach the files.
        copy = os.path.join(root, "elsewhere", "vermix2001-source")
        for name in source_files(source):
            target = os.path.join(copy, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(source, name), target)
        rebuild = os.path.join(root, "out")
        log = os.path.join(root, "rebuild.log")
        env = dict(os.environ, SOURCE_DATE_EPOCH=source_date_epoch(source))
        run(["cmake", "-S", copy, "-B", rebuild, "-DVERMIX_TESTS=OFF", "-DVERMIX_BENCHMARKS=OFF",
             "-DVERMIX_WINDOWS=ON", *options.cmake_args], log, env=env)
        configured = time.monotonic()
        run(["cmake", "--build", rebuild, "-j", str(options.jobs), "--target", TARGET], log, env=env)
        built = time.monotonic()
        run(["bash", os.path.join(copy, "packaging", "make-release.sh"), rebuild], log, env=env)
        packaged = time.monotonic()

        failures = []
        with open(sums) as f:
            first = f.read()
        with open(os.path.join(rebuild, "dist", "SHA256SUMS")) as f:
            second = f.read()
        if first != second:
            failures.append("SHA256SUMS differ:\n  build under test:\n    " +
                            first.strip().replace("\n", "\n    ") + "\n  rebuild:\n    " +
                            second.strip().replace("\n", "\n    "))
        for saver in SAVERS:
            a, b = sha256(os.path.join(build, saver)), sha256(os.path.join(rebuild, saver))
            if a != b:
                failures.append(f"{saver} differs: {a} and {b}")
        for failure in failures:
            print("FAIL", failure)
        keep = keep or bool(failures)
        if keep:
            print(f"the rebuild is kept in {rebuild}")
        print(f"rebuilt in another folder: configure {configured - started:.0f} s, "
              f"build {built - configured:.0f} s, release files {packaged - built:.0f} s")
        if not failures:
            print("ok: " + "; ".join(line.split()[1] for line in first.splitlines()) +
                  " and both savers are byte for byte the same")
        return 1 if failures else 0
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
