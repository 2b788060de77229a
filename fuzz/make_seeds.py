#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/TARGET/.

The seeds are committed; run this again only to change them. Inputs found
while fuzzing (kept because they once failed) are files of their own in the
same folders and are left alone. Needs ImageMagick's convert for the PNGs.

Targets that read their input through LLVM's FuzzedDataProvider take
numbers from the end of the input and byte strings from the front; Provider
below builds inputs that way.
"""
import json
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOUNDS = os.path.join(HERE, "..", "assets", "sounds")


class Provider:
    """Builds an input for FuzzedDataProvider, in the order the target reads."""

    def __init__(self):
        self.front, self.back = b"", b""

    def integer(self, value, low, high):
        span, width = high - low, 0
        while width < 8 and (span >> (8 * width)) > 0:
            width += 1
        # The first number read is the input's last bytes, most significant last.
        self.back = (value - low).to_bytes(width, "little") + self.back if width else self.back
        return self

    def boolean(self, value):
        return self.integer(int(value), 0, 255)

    def data(self, raw):
        self.front += raw
        return self

    def bytes(self):
        return self.front + self.back


def write(target, name, content):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content if isinstance(content, bytes) else content.encode())


def command_lines():
    lines = {
        "saver": "/s", "saver-upper": "-S", "saver-suffix": "/Sfoo", "preview": "/p 1234", "preview-l": "/l 0x1F",
        "configure": "/c", "configure-colon": "/c:123", "configure-zero": "/c 0", "password": "/a 99",
        "unknown": "/x", "no-switch": "s", "word": "abc", "quoted": '"/p" "$2A"', "quote-pairs": '"""" /s',
        "dash": "-", "slash": "/", "blanks": " \t/p \x01 -2147483648", "too-big": "/p 4294967296",
        "hex": "/p x7FFFFFFF", "hex-min": "/C X80000000", "open-quote": '/p "12 34', "empty": "",
        "long": "/p " + "7" * 5000,
    }
    for name, line in lines.items():
        write("saver_command_line", name, line)


def settings():
    def value(p, present, kind=4, data=b""):
        p.boolean(present)
        if present:
            p.integer(kind, 0, 2**32 - 1).integer(len(data), 0, 64).data(data)

    # name: (settings key exists, the three values, the close decision:
    # (NT, desktop key, library there, entry point found, right password,
    # ScreenSaveUsePassword or None))
    cases = {
        "no-key": (False, [None, None, None], (True, False, False, False, False, None)),
        "all-one": (True, [(4, b"\1\0\0\0")] * 3, (False, True, True, True, False, (4, b"\1\0\0\0"))),
        "all-zero": (True, [(4, b"\0\0\0\0")] * 3, (False, True, True, True, True, (4, b"\0\0\0\0"))),
        "short-binary": (True, [(3, b"\1"), (3, b"\1\0"), (3, b"\0\0\1")],
                         (False, True, True, True, True, (3, b"\1"))),
        "text": (True, [(1, b"1\0"), None, (1, b"")], (False, True, False, False, False, (1, b"1\0"))),
        "too-long": (True, [(11, b"\1" + b"\0" * 7), (3, b"\1" * 64), (4, b"\2\0\0\0")],
                     (False, True, True, False, False, (11, b"\1" + b"\0" * 7))),
    }
    for name, (key, values, close) in cases.items():
        p = Provider().boolean(key).boolean(False).boolean(True).boolean(False)
        if key:
            for v in values:
                value(p, v is not None, *(v or ()))
        # Saving: refused key, refused values, the choice.
        refuse = name == "too-long"
        p.boolean(False).boolean(refuse).boolean(False).boolean(False)
        p.boolean(True).boolean(True).boolean(False)
        nt, desktop_key, library, entry, right, flag = close
        p.boolean(nt).boolean(desktop_key).boolean(flag is not None)
        p.boolean(library).boolean(entry).boolean(right)
        if desktop_key and flag is not None:
            p.integer(flag[0], 0, 2**32 - 1).integer(len(flag[1]), 0, 64).data(flag[1])
        write("settings_store", name, p.bytes())


def arguments(*args):
    return b"\0".join(a.encode() for a in args)


def render_options():
    cases = {
        "readme": ["--size", "1024x768", "--seed", "45296789", "--ticks", "1500", "--turbo", "--background",
                   "docs/desktop-1024x768.png", "--out", "out.png"],
        "all": ["--size=64x48", "--seed=0", "--ticks=10", "--turbo", "--sound", "--out=a.png", "--texture=t.png",
                "--state=s.json", "--background=b.png"],
        "help": ["--help"],
        "version": ["--version"],
        "animate": ["--size", "32x24", "--seed", "5", "--ticks", "20", "--out", "a.png", "--animate", "a.webp",
                    "--every", "4"],
        "every-alone": ["--size", "32x24", "--seed", "5", "--out", "a.png", "--every", "2"],
        "bad-size": ["--size", "0x-1", "--seed", "1", "--out", "a.png"],
        "bad-seed": ["--size", "10x10", "--seed", "86400000", "--out", "a.png"],
        "missing-value": ["--size", "10x10", "--seed", "1", "--out", "--turbo"],
        "repeated": ["--turbo", "--turbo"],
        "unknown": ["-x", "plain"],
        "value-on-flag": ["--turbo=1"],
    }
    for name, args in cases.items():
        write("render_options", name, arguments(*args))


def page_address():
    cases = {
        "readme": "?seed=45296789&size=1024x768&ticks=1500&turbo",
        "all": "?seed=0&size=64x48&ticks=10&turbo=1&black=0&sound&show&picture=my%20picture.png",
        "bad-size": "?size=0x0",
        "bad-seed": "?seed=abc",
        "bad-ticks": "?ticks=-1",
        "repeated": "?turbo&turbo",
        "black-picture": "?black&picture=a.png",
        "host-names": "?utm_source=x&fbclid=1&show",
        "escapes": "?picture=%zz%41+b&seed=1%0A",
    }
    for name, query in cases.items():
        write("page_address", name, query.encode())


def vermix_options():
    cases = {
        "window": ["-geometry", "640x480+10+20", "-seed", "1000", "-ticks", "80", "-turbo", "-sound"],
        "root": ["--root", "--black", "--delay", "0", "--fps"],
        "window-id": ["-window-id", "0x1a00007", "-display", ":1"],
        "fullscreen": ["-fullscreen", "-delay", "10000000"],
        "help": ["-help"],
        "version": ["--version"],
        "bad-geometry": ["-geometry", "0x10+1"],
        "bad-id": ["-window-id", "0x20000000"],
        "missing": ["-seed"],
        "unknown": ["-bogus"],
    }
    for name, args in cases.items():
        write("vermix_options", name, arguments(*args))


def png_background():
    # (name, size, ImageMagick options): every colour type and bit depth.
    pictures = [
        ("rgb8", "16x12", ["-define", "png:color-type=2", "-depth", "8"]),
        ("rgb16", "16x12", ["-define", "png:color-type=2", "-depth", "16"]),
        ("grey1", "16x12", ["-colorspace", "gray", "-threshold", "50%", "-define", "png:color-type=0",
                            "-define", "png:bit-depth=1"]),
        ("grey4", "9x7", ["-colorspace", "gray", "-depth", "4", "-define", "png:color-type=0",
                          "-define", "png:bit-depth=4"]),
        ("grey16", "9x7", ["-colorspace", "gray", "-define", "png:color-type=0", "-depth", "16"]),
        ("grey-alpha", "9x7", ["-colorspace", "gray", "-alpha", "set", "-define", "png:color-type=4"]),
        ("palette", "16x12", ["-colors", "7", "-define", "png:color-type=3"]),
        ("rgba", "16x12", ["-alpha", "set", "-define", "png:color-type=6", "-depth", "8"]),
        ("rgba16", "5x3", ["-alpha", "set", "-define", "png:color-type=6", "-depth", "16"]),
        ("interlaced", "16x12", ["-interlace", "PNG", "-define", "png:color-type=2"]),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        for name, size, options in pictures:
            path = os.path.join(tmp, name + ".png")
            subprocess.run(["convert", "-seed", "1", "-size", size, "plasma:red-blue", "-strip", *options, "PNG:" + path],
                           check=True)
            png = open(path, "rb").read()
            width, height = struct.unpack(">II", png[16:24])
            # The field this picture was made for, then one it does not fit.
            write("png_background", name, struct.pack("<HH", width - 1, height - 1) + png)
        write("png_background", "wrong-size", struct.pack("<HH", 99, 99) + png)
        write("png_background", "truncated", struct.pack("<HH", width - 1, height - 1) + png[:len(png) // 2])
        # A header that promises 511 x 511 and a few bytes of image data.
        write("png_background", "lying-header", struct.pack("<HH", 510, 510) + png[:16] +
              struct.pack(">II", 511, 511) + png[24:60])


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def chunk(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(channels, rate, bits, tag=1):
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * channels * bits // 8,
                                      channels * bits // 8, bits))


def wav():
    for sound in json.load(open(os.path.join(SOUNDS, "sounds.json")))["sounds"]:
        write("wav", f"sound{sound['number']}", open(os.path.join(SOUNDS, sound["file"]), "rb").read())
    write("wav", "stereo16", riff(fmt(2, 44100, 16), chunk(b"data", bytes(range(64)))))
    write("wav", "list-before-data", riff(fmt(1, 8000, 8), chunk(b"LIST", b"INFOabc"), chunk(b"data", b"\x80" * 9)))
    write("wav", "odd-data", riff(fmt(2, 22050, 16), chunk(b"data", b"\1\2\3\4\5")))
    write("wav", "compressed", riff(fmt(1, 11025, 4, tag=2), chunk(b"data", b"\0\0")))
    write("wav", "no-data", riff(fmt(1, 11025, 8)))


def core():
    # (name, width, height, seed, ticks, desktop, turbo, sound)
    cases = [
        ("screen", 1024, 768, 45296789, 200, True, True, False),
        ("preview", 152, 112, 1000, 200, True, False, True),
        ("tiny", 1, 1, 0, 200, False, True, True),
        ("empty", 0, 0, 86399999, 50, True, False, False),
        ("line", 4096, 1, 7, 120, True, True, False),
        ("big", 4096, 4096, 43200000, 20, True, False, True),
        ("odd", 1023, 767, 123456, 200, True, True, True),
    ]
    for name, width, height, seed, ticks, desktop, turbo, sound in cases:
        p = Provider().integer(width, 0, 4096).integer(height, 0, 4096).integer(seed, 0, 86399999)
        p.integer(ticks, 0, 200).boolean(desktop).boolean(turbo).boolean(sound)
        write("core", name, p.bytes())


if __name__ == "__main__":
    for make in (command_lines, settings, render_options, page_address, vermix_options, png_background, wav, core):
        make()
