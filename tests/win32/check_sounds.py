#!/usr/bin/env python3
"""Checks the saver's three looping sounds as they sit in the executable:
WAVE resources 701, 702 and 703 (language 1043), each PCM, mono, 11025 Hz,
8-bit, of 7408, 19584 and 19968 data bytes.

Usage: check_sounds.py FILE.scr
"""
import struct
import subprocess
import sys

SOUNDS = {701: 7408, 702: 19584, 703: 19968}


def chunks(riff):
    pos = 12
    while pos + 8 <= len(riff):
        name, length = riff[pos:pos + 4], struct.unpack("<I", riff[pos + 4:pos + 8])[0]
        yield name, riff[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)


def main():
    path = sys.argv[1]
    failed = False
    for number, size in SOUNDS.items():
        riff = subprocess.run(["wrestool", "-x", "--raw", "--type=WAVE", f"--name={number}", "--language=1043", path],
                              capture_output=True, check=True).stdout
        problems = []
        if riff[:4] != b"RIFF" or riff[8:12] != b"WAVE":
            problems.append("not a RIFF WAVE resource")
        else:
            found = dict(chunks(riff))
            fmt = struct.unpack("<HHIIHH", found.get(b"fmt ", b"\0" * 16)[:16])
            if fmt != (1, 1, 11025, 11025, 1, 8):
                problems.append(f"format {fmt} is not PCM mono 11025 Hz 8-bit")
            if len(found.get(b"data", b"")) != size:
                problems.append(f"{len(found.get(b'data', b''))} data bytes, not {size}")
        print(f"{path}: WAVE {number}: {'; '.join(problems) or 'ok'}")
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
