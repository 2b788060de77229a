#!/usr/bin/env python3
"""Draws the saver's icon: a small flesh-coloured crawler on a transparent
field, one 32 x 32 image with 16 colours (4 bits per pixel), and writes it as
a Windows .ico file. Standard library only; the output is deterministic.

    python3 scripts/make-icon.py src/win32/resources/vermix2001.ico
"""
import math
import struct
import sys

SIZE = 32

# Palette (R, G, B): 0 is the transparent field (masked), then dark to light
# flesh tones for the shaded body, and the eyes.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (64, 16, 16),     # 1 outline
    (112, 36, 32),    # 2 deep shadow
    (150, 60, 52),    # 3 shadow
    (186, 92, 80),    # 4
    (212, 124, 108),  # 5
    (232, 156, 136),  # 6 flesh
    (244, 186, 164),  # 7
    (252, 214, 196),  # 8 light
    (255, 240, 228),  # 9 highlight
    (196, 132, 116),  # 10 trail
    (222, 170, 150),  # 11 faint trail
    (16, 8, 8),       # 12 eye
    (255, 255, 255),  # 13 eye glint
    (128, 128, 128),  # 14 (unused)
    (192, 192, 192),  # 15 (unused)
]
SHADES = [2, 3, 4, 5, 6, 7, 8, 9]


def body_path(t):
    """Centre line of the crawler, t from 0 (tail) to 1 (head): a lazy S."""
    x = 4.0 + 22.0 * t
    y = 24.0 - 14.0 * t + 4.0 * math.sin(t * 2.0 * math.pi)
    return x, y


def radius(t):
    return 1.6 + 2.4 * t


def draw():
    pixels = [[0] * SIZE for _ in range(SIZE)]
    samples = [i / 200.0 for i in range(201)]
    for y in range(SIZE):
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            best = None
            for t in samples:
                cx, cy = body_path(t)
                d = math.hypot(px - cx, py - cy) / radius(t)
                if best is None or d < best[0]:
                    best = (d, t, cx, cy)
            d, t, cx, cy = best
            if d <= 1.0:
                # Light from the upper left: the side facing it is brighter,
                # the middle of the body rounder than its rim.
                r = radius(t)
                nx, ny = (px - cx) / r, (py - cy) / r
                light = 0.55 - 0.45 * (nx * 0.6 + ny * 0.8) - 0.25 * d * d
                # Segment rings every few pixels along the body.
                if math.sin(t * 40.0) > 0.85:
                    light -= 0.2
                shade = SHADES[max(0, min(len(SHADES) - 1, int(light * len(SHADES))))]
                pixels[y][x] = shade
            elif d <= 1.35:
                pixels[y][x] = 1
    # The track left behind the tail.
    for x, y, colour in ((2, 25, 10), (1, 26, 10), (0, 27, 11), (1, 28, 11)):
        if pixels[y][x] == 0:
            pixels[y][x] = colour
    # Eyes near the head, looking ahead.
    hx, hy = body_path(0.97)
    for ex, ey in ((hx + 0.5, hy - 2.0), (hx + 2.2, hy + 0.5)):
        pixels[int(ey)][int(ex)] = 12
    gx, gy = hx + 0.5, hy - 2.0
    pixels[int(gy) - 1][int(gx)] = 13
    return pixels


def ico(pixels):
    xor_rows = []
    and_rows = []
    for y in reversed(range(SIZE)):  # bottom-up
        row = pixels[y]
        xor_rows.append(bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2)))
        mask = 0
        for x in range(SIZE):
            mask = (mask << 1) | (1 if row[x] == 0 else 0)
        and_rows.append(struct.pack(">I", mask))
    xor = b"".join(xor_rows)
    and_mask = b"".join(and_rows)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(and_mask), 0, 0, 16, 0)
    image = header + palette + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(ico(draw()))


if __name__ == "__main__":
    main()
