#!/usr/bin/env python3
"""Checks the saver's three looping sounds as they sit in the executable:
WAVE resources (language 1043) in the format and of the lengths that
assets/sounds/sounds.json gives.

Usage: check_sounds.py FILE.scr SOUNDS.json
"""
import json
import struct
import subprocess
import sys


def chunks(riff):
    pos = 12
    while pos + 8 <= len(riff):
        name, length = riff[pos:pos + 4], struct.unpack("<I", riff[pos + 4:pos + 8])[0]
        yield name, riff[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)


def main():
    path, facts = sys.argv[1], json.load(open(sys.argv[2]))
    f = facts["format"]
    check(f["encoding"] == "PCM", f"no check for {f['encoding']}")
    frame = f["channels"] * f["bits_per_sample"] // 8
    want_fmt = (1, f["channels"], f["sample_rate"], f["sample_rate"] * frame, frame, f["bits_per_sample"])
    failed = False
    for sound in facts["sounds"]:
        number, size = sound["number"], sound["samples"] * frame
        riff = subprocess.run(["wrestool", "-x", "--raw", "--type=WAVE", f"--name={number}", "--language=1043", path],
                              capture_output=True, check=True).stdout
        problems = []
        if riff[:4] != b"RIFF" or riff[8:12] != b"WAVE":
            problems.append("not a RIFF WAVE resource")
        else:
            found = dict(chunks(riff))
            fmt = struct.unpack("<HHIIHH", found.get(b"fmt ", b"\0" * 16)[:16])
            if fmt != want_fmt:
                problems.append(f"format {fmt}, not {want_fmt}")
            if len(found.get(b"data", b"")) != size:
                problems.append(f"{len(found.get(b'data', b''))} data bytes, not {size}")
        print(f"{path}: WAVE {number}: {'; '.join(problems) or 'ok'}")
        failed = failed or bool(problems)
    return 1 if failed else 0


def check(condition, message):
    if not condition:
        sys.exit(f"check_sounds.py: {message}")


if __name__ == "__main__":
    sys.exit(main())
