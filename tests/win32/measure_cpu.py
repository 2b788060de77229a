#!/usr/bin/env python3
"""Measures the CPU use of the running saver under Wine at 1024 x 768.

Usage: measure_cpu.py --bin DIR [--arch x86_64] [--speed normal|turbo]
                      [--minutes N] [--interval SECONDS]

Runs vermix2001.scr /s over the test picture with the given speed and, every
interval, prints the CPU used in that interval by the saver process, by the
X server (which does the drawing) and by the wineserver, as a percentage of
one core, together with the number of crawler heads on the screen (white
pixels: one per active crawler, less any that overlap). The colony grows by
one crawler every 64 steps on average, from 64 to 512: about 29,000 steps,
12 minutes in Normal (25 steps a second) and 5 minutes in Turbo (100).
Not part of the test command: it takes minutes by design.
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from winetest import Session, check, cpu_seconds, processes_running, wait_until  # noqa: E402

SETTINGS_KEY = r"HKCU\Software\Quillmarsh\ScreenSavers\Vermix"


def wineserver_pid(prefix_path):
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/exe").endswith(("wineserver", "wineserver64", "wineserver32")):
                with open(f"/proc/{entry}/environ", "rb") as f:
                    environ = f.read().split(b"\0")
                if f"WINEPREFIX={prefix_path}".encode() in environ:
                    return int(entry)
        except OSError:
            continue
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--arch", default="x86_64", choices=["i686", "x86_64"])
    parser.add_argument("--speed", default="normal", choices=["normal", "turbo"])
    parser.add_argument("--minutes", type=float, default=14)
    parser.add_argument("--interval", type=float, default=30)
    options = parser.parse_args()

    with Session(1024, 768) as session:
        prefix = session.prefix(options.arch)
        bin_dir = session.path("bin")
        os.makedirs(bin_dir)
        for name in ("vermix2001.scr", "test_picture.exe"):
            shutil.copy(os.path.join(options.bin, name), bin_dir)
        picture_file = session.path("picture.txt")
        picture = prefix.start([prefix.windows_path(os.path.join(bin_dir, "test_picture.exe")),
                                prefix.windows_path(picture_file)])
        check(wait_until(lambda: os.path.exists(picture_file) and os.path.getsize(picture_file) > 0, 30),
              "the test picture did not come up")
        time.sleep(1)
        prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1 if options.speed == "turbo" else 0)

        session.xdotool("mousemove", 500, 400)
        scr = prefix.windows_path(os.path.join(bin_dir, "vermix2001.scr"))
        saver = prefix.start([scr, "/s"])
        check(wait_until(lambda: processes_running(scr), 20), "the saver did not start")
        saver_pid = processes_running(scr)[0]
        server = wineserver_pid(prefix.path)
        xvfb = session.xvfb.process.pid
        print(f"{options.arch}, {options.speed}, 1024 x 768, sampling every {options.interval:.0f} s "
              f"(CPU in % of one core)", flush=True)
        print(f"{'minute':>7} {'saver':>7} {'Xvfb':>7} {'wineserver':>10} {'heads':>6}", flush=True)

        def sample():
            return (time.monotonic(), cpu_seconds(saver_pid), cpu_seconds(xvfb),
                    cpu_seconds(server) if server else 0.0)

        started = time.monotonic()
        last = sample()
        try:
            while time.monotonic() - started < options.minutes * 60:
                time.sleep(options.interval)
                check(saver.poll() is None, "the saver ended")
                now = sample()
                wall = now[0] - last[0]
                shot = session.screenshot()
                # Only white pixels hold three 0xFF bytes in a row here.
                heads = shot.data.count(b"\xff\xff\xff")
                print(f"{(now[0] - started) / 60:7.1f} {100 * (now[1] - last[1]) / wall:7.1f} "
                      f"{100 * (now[2] - last[2]) / wall:7.1f} {100 * (now[3] - last[3]) / wall:10.1f} "
                      f"{heads:6d}", flush=True)
                last = now
        finally:
            if saver.poll() is None:
                session.xdotool("key", "space")
                try:
                    saver.wait(5)
                except Exception:
                    saver.kill()
            picture.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
