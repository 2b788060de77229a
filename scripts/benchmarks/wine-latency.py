#!/usr/bin/env python3
"""How soon the Windows saver under Wine answers where a user waits on it,
measured a number of times each; the test command only checks that it does.

    scripts/benchmarks/wine-latency.py [--arch x86_64|i686] [--bin DIR] [--repeat N] [--seed S]

- A monitor plugged in, unplugged, or the primary changing mode, with
  xrandr on Xorg's dummy driver (two outputs), while vermix2001.scr /s
  runs: from the xrandr call until the saver's X window lies over the new
  monitor (is gone, follows the new mode). Wine sends no WM_DISPLAYCHANGE
  for it, so this is Wine noticing the change plus the saver's own look at
  the monitors once a second; between the changes a pause of a random part
  of a second, so that the changes fall anywhere in that second.
- WM_DISPLAYCHANGE, as Windows sends it, to the saver's own windows in
  test_saver_events.exe with their own look switched off: from the message
  until the windows lie at the new layout.
- The display coming back (the power broadcast, delivered by the same
  test program, in Turbo): from the broadcast until the first tick, and the
  ticks in the first second (25 at the pace; more would be ticks made up).
- A key, and a 5-pixel move of the pointer, ending vermix2001.scr /s: from
  xdotool's call until the process has ended.

Prints one line per figure: the median and the longest of the times, and
the target. Exit code 1 when something could not be measured.
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.dont_write_bytecode = True  # the suites it borrows from stay as checked out
sys.path.insert(0, os.path.join(ROOT, "tests", "win32", "lib"))
sys.path.insert(0, os.path.join(ROOT, "tests", "win32"))
from saverfixture import SAVER_PERIOD, START_X, START_Y, SaverFixture  # noqa: E402
from wine_monitor_changes_test import PRIMARY, SECOND, SMALL_PRIMARY, ChangesSuite, change_outputs  # noqa: E402
from winetest import Session, check, seconds_until  # noqa: E402

# The targets, each the longest time a user should wait: a monitor that
# changes is covered within a second (the saver's own look comes once a
# second: what Wine takes to notice the change comes on top); what Windows
# says at once, and input, are answered at once (a quarter of a second);
# the display back, the ticks go on within two periods.
MONITOR_TARGET, AT_ONCE_TARGET = 1.0, 0.25


def saver_x_window(session, monitor, program="vermix2001.scr"):
    """Whether a mapped X window of the program lies exactly over the monitor."""
    geometry = f"  {monitor.width}x{monitor.height}+{monitor.x_left}+{monitor.x_top}"
    for line in session.x_windows().splitlines():
        if f'("{program}" "{program}")' in line and geometry in line:
            state = subprocess.run(["xwininfo", "-id", line.split()[0]], env=session.x_env(),
                                   capture_output=True, text=True).stdout
            if "IsViewable" in state:
                return True
    return False


def timed(action, outcome):
    """Seconds from just before action() until outcome() holds (polled)."""
    started = time.monotonic()
    action()
    check(seconds_until(outcome, interval=0.01) is not None, "it did not come")
    return time.monotonic() - started


class Figures:
    """Prints each figure as it is measured, with its target."""

    def __init__(self, arch):
        self.arch = arch

    def times(self, name, values, target):
        met = "met" if max(values) <= target else "MISSED"
        print(f"{self.arch}: {name}: median {statistics.median(values):.2f} s, at most {max(values):.2f} s over "
              f"{len(values)} (target at most {target:.2f} s: {met})", flush=True)

    def counts(self, name, values, least, most):
        met = "met" if least <= min(values) and max(values) <= most else "MISSED"
        print(f"{self.arch}: {name}: median {statistics.median(values):.0f}, {min(values)} to {max(values)} over "
              f"{len(values)} (target {least} to {most}: {met})", flush=True)


def monitor_changes(options, figures, pause):
    with Session(layout="right") as session:
        suite = ChangesSuite(session, options.arch, options.bin)
        try:
            suite.start_saver("/s")
            plugged, unplugged, smaller, larger = [], [], [], []
            for _ in range(options.repeat):
                pause()
                plugged.append(timed(lambda: change_outputs(session, True),
                                     lambda: saver_x_window(session, SECOND)))
                pause()
                unplugged.append(timed(lambda: change_outputs(session, False),
                                       lambda: not saver_x_window(session, SECOND)))
                pause()
                smaller.append(timed(lambda: change_outputs(session, False, "800x600"),
                                     lambda: saver_x_window(session, SMALL_PRIMARY)))
                pause()
                larger.append(timed(lambda: change_outputs(session, False),
                                    lambda: saver_x_window(session, PRIMARY)))
        finally:
            suite.cleanup()
        figures.times("a monitor plugged in, covered", plugged, MONITOR_TARGET)
        figures.times("a monitor unplugged, its window gone", unplugged, MONITOR_TARGET)
        figures.times("the primary's mode changed, its window follows (smaller)", smaller, MONITOR_TARGET)
        figures.times("the primary's mode changed, its window follows (larger)", larger, MONITOR_TARGET)

        # The message Windows sends: the layout first, then WM_DISPLAYCHANGE.
        events = suite.start_saver_events("no-poll", monitors=[PRIMARY])
        try:
            followed = []
            for _ in range(options.repeat):
                for second, expected in ((True, [PRIMARY.rect(), SECOND.rect()]), (False, [PRIMARY.rect()])):
                    suite.set_outputs(session, second=second)
                    followed.append(timed(lambda: events.command("displaychange"),
                                          lambda: events.windows() == expected))
        finally:
            suite.cleanup()
        figures.times("WM_DISPLAYCHANGE, the windows follow", followed, AT_ONCE_TARGET)


def display_back_and_input(options, figures, pause):
    with Session(1024, 768) as session:
        fixture = SaverFixture(session, options.arch, options.bin)
        events = fixture.start_saver_events("turbo")
        try:
            first_tick, first_second = [], []
            for _ in range(options.repeat):
                events.ticks("display off")
                pause()
                started = time.monotonic()
                back = events.ticks("display on")
                check(seconds_until(lambda: events.ticks() > back, interval=0.005) is not None, "no tick came")
                first_tick.append(time.monotonic() - started)
                time.sleep(max(0.0, started + 1.0 - time.monotonic()))
                first_second.append(events.ticks() - back)
        finally:
            fixture.cleanup()
        figures.times("the display back, its first tick", first_tick, 2 * SAVER_PERIOD)
        figures.counts("the display back, ticks in its first second", first_second, 24, 26)

        ended = {"a key": [], "a 5-pixel move": []}
        try:
            for _ in range(options.repeat):
                for what, action in (("a key", ("key", "space")),
                                     ("a 5-pixel move", ("mousemove", START_X + 5, START_Y))):
                    process, _ = fixture.start_saver("/s")
                    pause()
                    if what == "a 5-pixel move":  # the first move is never taken
                        session.xdotool("mousemove", START_X, START_Y + 1)
                        time.sleep(0.2)
                    ended[what].append(timed(lambda: session.xdotool(*action), lambda: process.poll() is not None))
        finally:
            fixture.cleanup()
        for what, times in ended.items():
            figures.times(f"{what} ends vermix2001.scr /s (the process gone)", times, AT_ONCE_TARGET)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", default="x86_64", choices=["i686", "x86_64"])
    parser.add_argument("--bin", help="the cross build's folder (build/release/win32-ARCH)")
    parser.add_argument("--repeat", type=int, default=10)
    parser.add_argument("--seed", type=int, default=1, help="for the pauses between the changes")
    options = parser.parse_args()
    options.bin = options.bin or os.path.join(ROOT, "build", "release", f"win32-{options.arch}")
    check(options.repeat > 0, "--repeat takes a number above 0")
    pauses = random.Random(options.seed)
    figures = Figures(f"wine {options.arch}")
    monitor_changes(options, figures, lambda: time.sleep(0.2 + pauses.random()))
    display_back_and_input(options, figures, lambda: time.sleep(0.2 + pauses.random()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
