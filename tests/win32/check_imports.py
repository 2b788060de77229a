#!/usr/bin/env python3
"""Checks that a Windows executable imports nothing but DLLs that Windows
always takes from its system folder (its known DLLs). Any other DLL, imported
by name, would be looked for first in the folder the program was started
from, where anyone who can drop a file gets their code run.

Usage: check_imports.py OBJDUMP FILE...
"""
import subprocess
import sys

ALLOWED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "msvcrt.dll"}


def main():
    objdump, files = sys.argv[1], sys.argv[2:]
    failed = False
    for path in files:
        dump = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
        extra = dlls - ALLOWED
        print(f"{path}: {', '.join(sorted(dlls))}")
        if not dlls:
            print("  no imports found: not a Windows executable objdump can read")
            failed = True
        elif extra:
            print(f"  imports other than the system's known DLLs: {', '.join(sorted(extra))}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
