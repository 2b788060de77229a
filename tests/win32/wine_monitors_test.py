#!/usr/bin/env python3
"""End-to-end tests of vermix2001.scr /s on two monitors under Wine, for one
build and one layout of the monitors.

Usage: wine_monitors_test.py --arch i686|x86_64 --bin DIR --layout right|left|same-size [--keep]

The X server is Xorg with the dummy driver and two outputs (see LAYOUTS in
lib/winetest.py): the second monitor right of the primary, left of it (at
negative Windows coordinates), or right of it at the primary's size. The
stand-in desktop (test_picture.exe) spans both, with a picture of four
quadrants of its own on each monitor, so that every monitor's own centre and
edges, and one monitor's part of the desktop from another's, can be told.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import (BLACK, LATE_WINDOW, SETTINGS_KEY, SaverFixture, check_same_pixels,  # noqa: E402
                          suite_arguments)
from winetest import LAYOUTS, PATIENCE, Runner, Session, check, wait_until  # noqa: E402

TOPMOST = 0x8  # WS_EX_TOPMOST
# Crawler pixels of a colony some 25 ticks old: a track pixel for each crawler and tick.
GROWN_PIXELS = 1600
LATE_SIZE = 200, 150


class Suite(SaverFixture):
    def __init__(self, session, arch, bin_dir, render):
        super().__init__(session, arch, bin_dir)
        self.render = render
        self.others = [m for m in session.monitors if not m.primary]

    def check_saver_window_on(self, monitor):
        """The top-level window at the monitor's corners and centre is a
        topmost saver window exactly at the monitor's rectangle."""
        points = [(5, 5), (monitor.width - 6, monitor.height - 6), (monitor.width // 2, monitor.height // 2)]
        for x, y in points:
            answer = self.window_at(monitor, x, y)
            check(answer[1] == "screensaver", f"{monitor}: the window at ({x}, {y}) of it is {answer}")
            check(int(answer[2], 16) & TOPMOST, f"{monitor}: the saver window is not topmost: {answer}")
            check(tuple(map(int, answer[3:])) == monitor.rect(),
                  f"{monitor}: the saver window there is at {answer[3:]}")

    def crawlers_relative_to_centre(self, shot, monitor, background):
        cx, cy = monitor.centre()
        return {(x - cx, y - cy, colour) for x, y, colour in self.crawler_pixels(shot, monitor, background)}

    def shows_late_window(self, shot, area):
        return any(colour == LATE_WINDOW for _, _, colour in shot.pixels(*area))

    # --- cases ----------------------------------------------------------

    def saver_covers_every_monitor_with_its_own_desktop(self):
        process, started = self.start_saver("/s")
        self.check_every_monitor_covered()
        for monitor in self.session.monitors:
            self.check_saver_window_on(monitor)
        notes = [self.check_crawlers(m, started, self.picture_on(m)) for m in self.session.monitors]
        check(self.running(process), "the saver ended by itself")
        self.stop(process)
        return "; ".join(notes)

    def desktop_off_gives_black_on_every_monitor(self):
        self.prefix.reg_add(SETTINGS_KEY, "Desktop", "REG_DWORD", 0)
        try:
            process, started = self.start_saver("/s")
            notes = [self.check_crawlers(m, started, lambda x, y: BLACK) for m in self.session.monitors]
            self.stop(process)
            return "; ".join(notes)
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Desktop")

    def monitors_do_not_mirror_each_other(self):
        # Colonies seeded alike would draw the same tracks, in the same
        # colours, at the same places relative to each centre (a tick apart
        # at most); independent ones share a few percent of them.
        # Compared once each colony has drawn its tracks for a while, not
        # at a time: crawlers still curled up at the centre look alike
        # whatever their seeds.
        process, _ = self.start_saver("/s")
        patterns = []

        def grown():
            shot = self.session.screenshot()
            patterns[:] = [self.crawlers_relative_to_centre(shot, m, self.picture_on(m)) for m in self.session.monitors]
            return all(len(pattern) > GROWN_PIXELS for pattern in patterns)
        wait_until(grown, PATIENCE)
        self.stop(process)
        for monitor, pattern in zip(self.session.monitors, patterns):
            check(len(pattern) > GROWN_PIXELS, f"{monitor}: only {len(pattern)} crawler pixels")
        shared = len(patterns[0] & patterns[1]) / min(len(patterns[0]), len(patterns[1]))
        check(shared < 0.5, f"{shared:.0%} of the crawler pixels (place and colour) are the same on both monitors")
        return f"{shared:.1%} of crawler pixels alike"

    def late_window_on_another_monitor_stays_below(self):
        # On Windows what lies below a topmost window stays hidden. Wine 8
        # without a window manager maps a window shown later above every
        # other X window whatever the Windows order, the saver's on the
        # primary monitor included; so the order is checked as Windows keeps
        # it, and the pixels only for matching the primary.
        process, _ = self.start_saver("/s")
        self.check_every_monitor_covered()
        areas = {}
        for monitor in [self.primary, *self.others]:
            areas[monitor] = self.open_late_window(monitor)
        for monitor in areas:
            answer = self.window_at(monitor, 40 + LATE_SIZE[0] // 2, 40 + LATE_SIZE[1] // 2)
            check(answer[1] == "screensaver",
                  f"{monitor}: the window over the late window's middle is {answer}, not the saver's")
        # Each late window reaches the X server in its own time: compared
        # once the primary's shows, as under Wine 8 it does, and the others
        # have had the time to follow.
        shown = {}

        def alike():
            shot = self.session.screenshot()
            shown.update({m: self.shows_late_window(shot, area) for m, area in areas.items()})
            return shown[self.primary] and all(shown[m] for m in self.others)
        wait_until(alike, PATIENCE)
        for monitor in self.others:
            check(shown[monitor] == shown[self.primary],
                  f"the late window {'shows' if shown[monitor] else 'is hidden'} on {monitor}, "
                  f"{'shows' if shown[self.primary] else 'is hidden'} on the primary")
        # A window opened later may hold the keyboard focus: end it with a
        # click over the primary's saver window.
        self.session.xdotool("click", 1)
        check(self.ends_within(process), "a click did not end the saver")
        return "on X: " + ", ".join(f"{m}: {'shown' if s else 'hidden'}" for m, s in shown.items())

    def every_monitor_shows_the_render_of_its_own_seed(self):
        # The saver's own windows with a fixed clock reading: the primary's
        # colony is the reading's, as on one screen; the next monitor's is a
        # millisecond later. Each over its own part of the desktop.
        seed, ticks = 45296789, 120
        desktop = self.session.screenshot()
        areas = [(m.x_left, m.x_top, m.width, m.height) for m in self.session.monitors]
        expected = [self.rendered(self.render, f"monitor-{index}", m.width, m.height, seed + index, ticks, "--turbo",
                                  background=desktop.crop(*area))
                    for index, (m, area) in enumerate(zip(self.session.monitors, areas))]
        self.start_saver_host(seed, ticks, "turbo")
        shot = self.settled_screenshot(
            ticks, 0.040, shows=lambda s: all(s.crop(*a).data == e.data for a, e in zip(areas, expected)))
        for index, (monitor, area) in enumerate(zip(self.session.monitors, areas)):
            check_same_pixels(shot.crop(*area), expected[index], f"{monitor}, seed {seed + index}")
        return f"{ticks} Turbo ticks; seeds {seed} and up, every pixel as rendered"

    def mouse_over_another_monitor_ends_it(self):
        took = []
        for monitor in self.others:
            process, _ = self.start_saver("/s")
            time.sleep(0.5)
            took.append(self.check_pointer_move_ends(process, monitor))
        return f"ended after {max(took):.2f} s"


def windows_sees_the_layout(session, arch, bin_dir):
    """EnumDisplayMonitors and GetMonitorInfoA give each monitor's rectangle
    and which one is primary."""
    prefix = session.prefix(arch)
    reported = prefix.run([prefix.windows_path(os.path.join(bin_dir, "test_query.exe")), "monitors"])
    expected = [f"{' '.join(map(str, m.rect()))} {'primary' if m.primary else 'other'}" for m in session.monitors]
    check(sorted(reported.strip().splitlines()) == sorted(expected),
          f"Windows reports the monitors {reported.strip().splitlines()}, not {expected}")
    return "; ".join(expected)


def main():
    parser = suite_arguments()
    parser.add_argument("--layout", required=True, choices=sorted(LAYOUTS))
    options = parser.parse_args()

    with Session(keep=options.keep, layout=options.layout) as session:
        title = f"wine {options.arch} {options.layout}"
        runner = Runner(title, session, os.path.join(options.artifacts, f"{options.arch}-{options.layout}"))
        started = time.monotonic()
        runner.case("windows sees both monitors", windows_sees_the_layout, session, options.arch, options.bin)
        if runner.failures:
            return runner.exit_code()  # every other case would only fail for the same reason
        suite = Suite(session, options.arch, options.bin, os.path.abspath(options.render))
        print(f"{session.width}x{session.height}, prefix and picture ready in {time.monotonic() - started:.1f} s",
              flush=True)
        cases = [
            suite.saver_covers_every_monitor_with_its_own_desktop,
            suite.desktop_off_gives_black_on_every_monitor,
            suite.monitors_do_not_mirror_each_other,
            suite.late_window_on_another_monitor_stays_below,
            suite.every_monitor_shows_the_render_of_its_own_seed,
            suite.mouse_over_another_monitor_ends_it,
        ]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
