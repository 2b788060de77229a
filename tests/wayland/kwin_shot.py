#!/usr/bin/env python3
"""A picture of one of KWin's outputs for the tests, through KWin's own
screenshot interface (org.kde.KWin.ScreenShot2, CaptureScreen), the way
vermix-wayland takes its pictures there. KWin grants it by the desktop
file that lib.sh installs for this interpreter in the test's private data
folder, as it grants vermix-wayland by the one installed with it.

Usage: kwin_shot.py OUTPUT FILE.png
"""

import os
import subprocess
import sys

from gi.repository import Gio, GLib


def main():
    output, target = sys.argv[1], sys.argv[2]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList.new_from_array([write_end])
    options = {"native-resolution": GLib.Variant("b", True), "include-cursor": GLib.Variant("b", False)}
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureScreen",
        GLib.Variant("(sa{sv}h)", (output, options, 0)), GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE,
        20000, fds, None)
    del fds  # KWin holds the write end now
    results = reply.unpack()[0]
    data = b""
    with os.fdopen(read_end, "rb") as pipe:
        while chunk := pipe.read(1 << 20):
            data += chunk
    width, height, stride, image_format = (results[k] for k in ("width", "height", "stride", "format"))
    # QImage's 32-bit formats: blue first in memory (4-6), or red first (16-18).
    layout = {4: "bgra", 5: "bgra", 6: "bgra", 16: "rgba", 17: "rgba", 18: "rgba"}.get(image_format)
    if layout is None or len(data) < stride * height:
        sys.exit(f"kwin_shot.py: format {image_format}, {len(data)} bytes for {width}x{height}")
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", f"{layout}:-", "-alpha", "off",
                    f"png24:{target}"], input=rows, check=True)


if __name__ == "__main__":
    main()
