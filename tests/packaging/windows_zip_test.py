#!/usr/bin/env python3
"""The Windows zip: exactly the two savers, each the file the build made,
and a README.txt for Windows (CRLF) that names this version and says how to
install.

Usage: windows_zip_test.py ZIP --scr-x86 FILE --scr-x64 FILE --version VERSION
"""

import argparse
import sys
import zipfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zip")
    parser.add_argument("--scr-x86", required=True)
    parser.add_argument("--scr-x64", required=True)
    parser.add_argument("--version", required=True)
    options = parser.parse_args()

    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with zipfile.ZipFile(options.zip) as archive:
        check(archive.testzip() is None, "a member fails its CRC")
        names = sorted(archive.namelist())
        check(names == ["README.txt", "x64/vermix2001.scr", "x86/vermix2001.scr"], f"members: {names}")
        for member, build in (("x86/vermix2001.scr", options.scr_x86), ("x64/vermix2001.scr", options.scr_x64)):
            if member in names:
                with open(build, "rb") as f:
                    check(archive.read(member) == f.read(), f"{member} is not {build}")
        if "README.txt" in names:
            text = archive.read("README.txt").decode("ascii")
            lines = text.split("\r\n")
            check(all("\n" not in line for line in lines), "README.txt has line ends other than CRLF")
            check(f"Vermix2001 {options.version}" in lines[0], f"README.txt begins {lines[0]!r}")
            for words in ("right-click", "Install", "System32", "SysWOW64", "To remove"):
                check(words in text, f"README.txt does not say {words!r}")

    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print(f"ok: {options.zip}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
