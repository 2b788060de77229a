#!/usr/bin/env python3
"""The Windows zip: exactly the two savers, each the file the build made,
a README.txt for Windows (CRLF) that names this version, says how to
install and gives the maker's web address, and a LICENSE.txt (CRLF) with
the project's licence and the parts of others the savers hold. Each saver
carries the copyright and licence in its version record, and the web
address its about box opens.

Usage: windows_zip_test.py ZIP --scr-x86 FILE --scr-x64 FILE --version VERSION
           --web-address URL --license LICENSE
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
    parser.add_argument("--web-address", required=True)
    parser.add_argument("--license", required=True, help="the LICENSE file of the source")
    options = parser.parse_args()
    with open(options.license) as f:
        licence = f.read()

    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    with zipfile.ZipFile(options.zip) as archive:
        check(archive.testzip() is None, "a member fails its CRC")
        names = sorted(archive.namelist())
        check(names == ["LICENSE.txt", "README.txt", "x64/vermix2001.scr", "x86/vermix2001.scr"],
              f"members: {names}")
        for member, build in (("x86/vermix2001.scr", options.scr_x86), ("x64/vermix2001.scr", options.scr_x64)):
            if member in names:
                with open(build, "rb") as f:
                    data = f.read()
                check(archive.read(member) == data, f"{member} is not {build}")
                # The version record is UTF-16; the address a plain C string.
                record = "Copyright (c) 2026 The Vermix2001 authors. MIT License.".encode("utf-16-le")
                check(record in data, f"{member}'s LegalCopyright does not give the copyright and MIT licence")
                for part in ("GCC Runtime Library Exception", "mingw-w64"):
                    check(part.encode("utf-16-le") in data, f"{member}'s LegalCopyright does not name {part}")
                check(options.web_address.encode() + b"\0" in data, f"{member} does not hold the web address")

        def text_of(member):
            text = archive.read(member).decode("ascii")
            check("\n" not in text.replace("\r\n", ""), f"{member} has line ends other than CRLF")
            return text.replace("\r\n", "\n")

        if "README.txt" in names:
            text = text_of("README.txt")
            first = text.split("\n")[0]
            check(f"Vermix2001 {options.version}" in first, f"README.txt begins {first!r}")
            for words in ("right-click", "Install", "System32", "SysWOW64", "To remove", "LICENSE.txt"):
                check(words in text, f"README.txt does not say {words!r}")
            check(text.rstrip().endswith(options.web_address), "README.txt does not end with the web address")
        if "LICENSE.txt" in names:
            text = text_of("LICENSE.txt")
            check(text.startswith(licence), "LICENSE.txt does not begin with the project's LICENSE")
            for part in ("libstdc++", "libgcc", "GCC Runtime Library Exception", "mingw-w64",
                         "Zope Public License 2.1", "gdtoa"):
                check(part in text, f"LICENSE.txt does not name {part!r}")

    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print(f"ok: {options.zip}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
