#!/usr/bin/env python3
"""Checks that a Windows executable imports nothing but system DLLs.

Usage: check_imports.py OBJDUMP FILE...
"""
import subprocess
import sys

ALLOWED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "winmm.dll", "shell32.dll", "msvcrt.dll"}


def main():
    objdump, files = sys.argv[1], sys.argv[2:]
    failed = False
    for path in files:
        dump = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines() if "DLL Name:" in line}
        extra = dlls - ALLOWED
        print(f"{path}: {', '.join(sorted(dlls))}")
        if not dlls or extra:
            print(f"  not a self-contained saver: {', '.join(sorted(extra)) or 'no imports found'}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
