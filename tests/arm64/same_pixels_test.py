#!/usr/bin/env python3
"""The arm64 vermix-render, run under qemu-user-static, writes the same
files as this machine's for the same arguments: the frame, the texture and
the state, byte for byte, over a table of sizes up to 3840x2160, Normal and
Turbo, over black and over a picture, up to a few thousand Turbo ticks. And
the arm64 core holds no fused multiply-add, which would round the texture's
blends once where amd64 rounds twice.

Usage: same_pixels_test.py --native RENDER --arm64 RENDER --emulator QEMU
           --picture DESKTOP.png --core LIBVERMIX_CORE.a --objdump OBJDUMP
"""

import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32", "lib"))
from winetest import Runner, check  # noqa: E402

# (size, seed, ticks, options, picture): "desktop" is the sample desktop
# (1024x768), "made" a picture made here at the field's size, None black.
# Odd sizes leave a part of the noise lattice's last step outside the field;
# seeds from the first to the last millisecond of the day.
CASES = [
    ("97x61", 0, 40, [], None),
    ("333x257", 1, 3000, ["--turbo"], None),
    ("640x480", 86399999, 1000, [], "made"),
    ("1024x768", 45296789, 1500, ["--turbo"], "desktop"),
    ("1366x768", 7200000, 2000, ["--turbo", "--sound"], None),
    ("1920x1080", 43200000, 500, [], None),
    ("2560x1440", 12345678, 2500, ["--turbo"], "made"),
    ("3840x2160", 45296789, 300, [], "made"),
    ("3840x2160", 66666666, 4000, ["--turbo"], None),
]
OUTPUTS = (("--out", "frame.png"), ("--texture", "texture.png"), ("--state", "state.json"))
# The instructions that multiply and add with one rounding (scalar and vector).
FUSED = re.compile(r"\s(fn?m(add|sub)|fml[as])\s")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def made_picture(path, width, height):
    """A picture of the field's size with every channel changing across and
    down (a gradient folded over itself), as an 8-bit RGB PNG."""
    first = bytes((x * 7 + (x >> 3)) & 0xFF if c == 0 else (x >> 2) & 0xFF if c == 1 else 0x60
                  for x in range(width) for c in range(3))
    rows = []
    for y in range(height):
        shift = bytes((v + y * 3) & 0xFF for v in range(256))
        rows.append(b"\0" + first.translate(shift))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(png_chunk(b"IDAT", zlib.compress(b"".join(rows), 1)))
        f.write(png_chunk(b"IEND", b""))


def first_difference(name, a, b):
    """Where two files first differ: a line of the state, an offset in a picture."""
    if name.endswith(".json"):
        for number, (left, right) in enumerate(zip(a.splitlines(), b.splitlines()), 1):
            if left != right:
                return f"line {number}: {left[:80]!r} / {right[:80]!r}"
    offset = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"byte {offset} (sizes {len(a)} and {len(b)})"


class Suite:
    def __init__(self, options, work):
        self.options, self.work = options, work
        self.native_seconds = self.arm64_seconds = 0.0

    def render(self, command, folder, args):
        os.makedirs(folder)
        outputs = []
        for flag, name in OUTPUTS:
            outputs += [flag, os.path.join(folder, name)]
        started = time.monotonic()
        done = subprocess.run([*command, *args, *outputs], capture_output=True, text=True)
        seconds = time.monotonic() - started
        check(done.returncode == 0, f"{' '.join(command)} exited with {done.returncode}: {done.stderr.strip()}")
        return seconds

    def same_files(self, index, size, seed, ticks, extra, picture):
        args = ["--size", size, "--seed", str(seed), "--ticks", str(ticks), *extra]
        if picture == "desktop":
            args += ["--background", self.options.picture]
        elif picture == "made":
            path = os.path.join(self.work, f"{index}-picture.png")
            made_picture(path, *map(int, size.split("x")))
            args += ["--background", path]
        native = os.path.join(self.work, f"{index}-amd64")
        arm64 = os.path.join(self.work, f"{index}-arm64")
        native_seconds = self.render([self.options.native], native, args)
        arm64_seconds = self.render([self.options.emulator, self.options.arm64], arm64, args)
        self.native_seconds += native_seconds
        self.arm64_seconds += arm64_seconds
        for _, name in OUTPUTS:
            with open(os.path.join(native, name), "rb") as f:
                a = f.read()
            with open(os.path.join(arm64, name), "rb") as f:
                b = f.read()
            check(a == b, f"{name} differs at {first_difference(name, a, b)}")
        return f"{native_seconds:.1f} s here, {arm64_seconds:.1f} s under qemu"

    def the_core_has_no_fused_multiply_add(self):
        listing = subprocess.run([self.options.objdump, "-d", self.options.core], capture_output=True, text=True,
                                 check=True).stdout
        fused = [line.strip() for line in listing.splitlines() if FUSED.search(line)]
        check(not fused, f"{len(fused)} fused instructions, the first: {fused[:3]}")
        return f"{len(listing.splitlines())} lines of {os.path.basename(self.options.core)}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True, help="this machine's vermix-render")
    parser.add_argument("--arm64", required=True, help="the arm64 vermix-render")
    parser.add_argument("--emulator", required=True, help="qemu-aarch64-static")
    parser.add_argument("--picture", required=True, help="the sample desktop, 1024x768")
    parser.add_argument("--core", required=True, help="the arm64 core library")
    parser.add_argument("--objdump", required=True, help="an objdump that reads arm64 code")
    options = parser.parse_args()
    runner = Runner("arm64 pixels")
    with tempfile.TemporaryDirectory(prefix="vermix-arm64-") as work:
        suite = Suite(options, work)
        runner.case("the core has no fused multiply-add", suite.the_core_has_no_fused_multiply_add)
        for index, (size, seed, ticks, extra, picture) in enumerate(CASES):
            name = (f"{size} seed {seed}, {ticks} {'Turbo' if '--turbo' in extra else 'Normal'} ticks"
                    f"{' with sound' if '--sound' in extra else ''}, over {picture or 'black'}"
                    f"{' picture' if picture == 'made' else ''}")
            runner.case(name, suite.same_files, index, size, seed, ticks, extra, picture)
        print(f"rendering took {suite.native_seconds:.1f} s here and {suite.arm64_seconds:.1f} s under qemu")
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
