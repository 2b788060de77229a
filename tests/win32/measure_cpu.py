#!/usr/bin/env python3
"""Measures the CPU use of the running saver under Wine at 1024 x 768.

Usage: measure_cpu.py --bin DIR [--arch x86_64] [--speed normal|turbo]
                      [--minutes N] [--interval SECONDS]
       measure_cpu.py --side-by-side --bin DIR [--arch x86_64] [--vermix PATH]
                      [--grow-minutes N] [--span SECONDS]
       measure_cpu.py --display-off --bin DIR [--arch x86_64] [--grow-minutes N] [--span SECONDS]

Runs vermix2001.scr /s over the test picture with the given speed and, every
interval, prints the CPU used in that interval by the saver process, by the
X server (which does the drawing) and by the wineserver, as a percentage of
one core, together with the number of crawler heads on the screen (white
pixels: one per active crawler, less any that overlap). The colony grows by
one crawler every 64 steps on average, from 64 to 512: about 29,000 steps,
19 minutes in Normal (25 steps a second) and 5 minutes in Turbo (100).

--side-by-side measures both front ends in Turbo with all 512 crawlers, one
after the other on the same Xvfb (1024 x 768 x 24), and prints both as % of
one core:
- vermix -turbo -root (a Release build, build/release/src/x11/vermix by
  default) first, on the bare root window: it runs flat out (-delay 0) until
  12,000 ticks (48,000 steps) have passed, when every colony is whole; then
  its CPU time and the X server's over the span, per tick drawn, are scaled
  to the normal 25 ticks a second (as scripts/benchmarks/x11-cpu.sh does);
- then the saver under Wine over the test picture, left to run in Turbo for
  --grow-minutes (6.5 by default: 28,700 steps take about 290 s on average
  at 100 steps a second, and Wine's timer is a little slower), then measured
  at its own pace over the span.

--display-off measures the saver's windows in Turbo while the display is
reported on and then off, over the span each: they run in
test_saver_events.exe (the saver's own units; Wine never tells a program
that the display went off, the test program does it as Windows would),
grown for --grow-minutes first (0.5 by default).

Not part of the test command: it takes minutes by design.
"""

import argparse
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SETTINGS_KEY, SaverFixture  # noqa: E402
from winetest import Session, check, cpu_seconds, processes_running, stop_process, wait_until  # noqa: E402

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
VERMIX_FULL_COLONY_TICKS = 12000
VERMIX_SEED = 45296789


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


def heads_on(shot):
    # Only white pixels hold three 0xFF bytes in a row here.
    return shot.data.count(b"\xff\xff\xff")


def start_saver(session, arch, bin_dir, speed):
    """The saver /s over the test picture; returns (fixture, process, pid)."""
    fixture = SaverFixture(session, arch, bin_dir)
    fixture.prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1 if speed == "turbo" else 0)
    process, _ = fixture.start_saver("/s")
    check(wait_until(lambda: processes_running(fixture.scr), 20), "the saver did not start")
    return fixture, process, processes_running(fixture.scr)[0]


def cpu_over(pids, seconds):
    """CPU seconds each process used over the next seconds of wall time."""
    before = [cpu_seconds(pid) if pid else 0.0 for pid in pids]
    time.sleep(seconds)
    return [(cpu_seconds(pid) if pid else 0.0) - b for pid, b in zip(pids, before)]


def percent(cpu, wall):
    return f"{100 * cpu / wall:.1f} %"


def time_series(options):
    with Session(1024, 768) as session:
        fixture, saver, saver_pid = start_saver(session, options.arch, options.bin, options.speed)
        server = wineserver_pid(fixture.prefix.path)
        xvfb = session.server.process.pid
        print(f"{options.arch}, {options.speed}, 1024 x 768, sampling every {options.interval:.0f} s "
              f"(CPU in % of one core)", flush=True)
        print(f"{'minute':>7} {'saver':>7} {'Xvfb':>7} {'wineserver':>10} {'heads':>6}", flush=True)
        started = time.monotonic()
        try:
            while time.monotonic() - started < options.minutes * 60:
                saver_cpu, xvfb_cpu, server_cpu = cpu_over([saver_pid, xvfb, server], options.interval)
                check(saver.poll() is None, "the saver ended")
                heads = heads_on(session.screenshot())
                print(f"{(time.monotonic() - started) / 60:7.1f} {100 * saver_cpu / options.interval:7.1f} "
                      f"{100 * xvfb_cpu / options.interval:7.1f} {100 * server_cpu / options.interval:10.1f} "
                      f"{heads:6d}", flush=True)
        finally:
            fixture.cleanup()
    return 0


def vermix_full_colony(session, vermix, span):
    """vermix -turbo -root, grown flat out, measured per tick; returns
    (vermix %, X server %) of one core at 25 ticks a second."""
    process = subprocess.Popen([vermix, "-root", "-turbo", "-seed", str(VERMIX_SEED), "-delay", "0", "-fps"],
                               env=session.x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    ticks = [0.0]

    def count_ticks():  # "vermix: 1234.5 frames per second", about once a second
        for line in process.stderr:
            if b"frames per second" in line:
                ticks[0] += float(line.split()[1])
    reader = threading.Thread(target=count_ticks, daemon=True)
    reader.start()
    try:
        check(wait_until(lambda: ticks[0] >= VERMIX_FULL_COLONY_TICKS or process.poll() is not None, 1200, 1),
              "vermix did not reach a whole colony in 20 minutes")
        check(process.poll() is None, f"vermix ended with {process.returncode}")
        ticks_before = ticks[0]
        vermix_cpu, xvfb_cpu = cpu_over([process.pid, session.server.process.pid], span)
        drawn = ticks[0] - ticks_before
    finally:
        stop_process(process)
    return 100 * vermix_cpu / drawn * 25, 100 * xvfb_cpu / drawn * 25, drawn / span


def side_by_side(options):
    with Session(1024, 768) as session:
        xvfb = session.server.process.pid
        print("vermix -turbo -root: growing the colony flat out", flush=True)
        vermix_cpu, vermix_xvfb, rate = vermix_full_colony(session, options.vermix, options.span)

        fixture, saver, saver_pid = start_saver(session, options.arch, options.bin, "turbo")
        server = wineserver_pid(fixture.prefix.path)
        try:
            print(f"vermix2001.scr /s ({options.arch}): growing the colony for {options.grow_minutes} minutes",
                  flush=True)
            time.sleep(options.grow_minutes * 60)
            check(saver.poll() is None, "the saver ended")
            heads = heads_on(session.screenshot())
            check(heads > 0, "no crawler on the screen")
            saver_cpu, saver_xvfb, server_cpu = cpu_over([saver_pid, xvfb, server], options.span)
            check(saver.poll() is None, "the saver ended")
        finally:
            fixture.cleanup()

    print(f"Turbo, 512 crawlers, 1024 x 768 x 24, one Xvfb; CPU over {options.span:.0f} s in % of one core")
    print(f"{'':44} {'program':>8} {'Xvfb':>8} {'wineserver':>10}")
    print(f"{'vermix -turbo -root, scaled to 40 ms ticks':44} {vermix_cpu:6.1f} % {vermix_xvfb:6.1f} %"
          f"   (measured flat out at {rate:.0f} ticks a second)")
    print(f"{'vermix2001.scr /s under Wine, ' + options.arch:44} {percent(saver_cpu, options.span):>8} "
          f"{percent(saver_xvfb, options.span):>8} {percent(server_cpu, options.span):>10}"
          f"   ({heads} heads on the screen)")
    return 0


def display_off(options):
    with Session(1024, 768) as session:
        fixture = SaverFixture(session, options.arch, options.bin)
        events = fixture.start_saver_events("turbo")
        host = processes_running(fixture.program("test_saver_events.exe"))[0]
        pids = [host, session.server.process.pid, wineserver_pid(fixture.prefix.path)]
        try:
            time.sleep(options.grow_minutes * 60)
            rows = [("display on", events.ticks(), cpu_over(pids, options.span), events.ticks())]
            # A saver that drew nothing would pass for one that costs nothing.
            check(rows[0][3] > rows[0][1], "the saver drew no tick with the display on")
            events.ticks("display off")
            time.sleep(1)
            rows.append(("display reported off", events.ticks(), cpu_over(pids, options.span), events.ticks()))
            events.ticks("display on")
        finally:
            fixture.cleanup()
    print(f"Turbo, 1024 x 768 x 24, Xvfb, {options.arch}; CPU over {options.span:.0f} s in % of one core")
    print(f"{'':22} {'saver':>8} {'Xvfb':>8} {'wineserver':>10} {'ticks':>6}")
    for name, before, (saver, xvfb, server), after in rows:
        print(f"{name:22} " + " ".join(f"{100 * cpu / options.span:{w}.2f} %" for cpu, w in
                                       ((saver, 6), (xvfb, 6), (server, 8))) + f" {after - before:6d}")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--arch", default="x86_64", choices=["i686", "x86_64"])
    parser.add_argument("--speed", default="normal", choices=["normal", "turbo"])
    parser.add_argument("--minutes", type=float, default=14)
    parser.add_argument("--interval", type=float, default=30)
    parser.add_argument("--side-by-side", action="store_true",
                        help="the saver and vermix, both in Turbo with 512 crawlers, on one Xvfb")
    parser.add_argument("--display-off", action="store_true",
                        help="the saver's windows with the display on, then reported off")
    parser.add_argument("--vermix", default=os.path.join(REPOSITORY, "build", "release", "src", "x11", "vermix"))
    parser.add_argument("--grow-minutes", type=float, default=None,
                        help="6.5 with --side-by-side, 0.5 with --display-off")
    parser.add_argument("--span", type=float, default=60, help="seconds measured in --side-by-side and --display-off")
    options = parser.parse_args()
    if options.grow_minutes is None:
        options.grow_minutes = 0.5 if options.display_off else 6.5
    if options.display_off:
        return display_off(options)
    return side_by_side(options) if options.side_by_side else time_series(options)


if __name__ == "__main__":
    sys.exit(main())
