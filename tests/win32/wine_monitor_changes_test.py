#!/usr/bin/env python3
"""The full-screen saver while monitors come and go, under Wine, for one build.

Usage: wine_monitor_changes_test.py --arch i686|x86_64 --bin DIR [--keep] [--only TEXT]

The X server is Xorg with the dummy driver and two outputs (the layout
"right" of lib/winetest.py); each case starts with only the primary enabled
and changes the outputs with xrandr while the saver runs, as docking a
laptop or a monitor waking late does. Wine takes the new layout (GetSystem-
Metrics, EnumDisplayMonitors) but sends no WM_DISPLAYCHANGE for it, so the
real saver must notice by itself; the message Windows sends is delivered by
a test host (test_saver_events.exe) with the saver's own looking disabled.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SaverFixture, picture_colour, suite_arguments  # noqa: E402
from winetest import LAYOUTS, PATIENCE, Monitor, Runner, Session, check, seconds_until, wait_until  # noqa: E402

LAYOUT = LAYOUTS["right"]
FRAMEBUFFER = f"{LAYOUT.width}x{LAYOUT.height}"
PRIMARY, SECOND = LAYOUT.monitors
SMALL_PRIMARY = Monitor(0, 0, 800, 600, True, 0, 0)  # the primary in its other mode
# How often the saver looks at the monitors by itself, unless told not to.
LOOK_SECONDS = 1.0


def change_outputs(session, second, primary_mode="1024x768"):
    """The outputs as asked, with xrandr, as a monitor plugged in, unplugged
    or changing mode does."""
    args = ["--fb", FRAMEBUFFER, "--output", "DUMMY0", "--mode", primary_mode, "--pos", "0x0"]
    args += ["--output", "DUMMY1"] + (["--mode", "800x600", "--pos", "1024x0"] if second else ["--off"])
    session.server.xrandr(*args)


class ChangesSuite(SaverFixture):
    def __init__(self, session, arch, bin_dir):
        # The stand-in desktop is put up over both monitors. With the second
        # output off its part stays in the X screen's memory, out of sight,
        # and shows again when the output comes back, as a desktop would.
        super().__init__(session, arch, bin_dir)
        self.set_outputs(session, second=False)
        session.monitors = [PRIMARY]

    def cleanup(self):
        super().cleanup()
        # Every case starts from the primary alone, in its first mode.
        self.set_outputs(self.session, second=False)
        self.session.monitors = [PRIMARY]

    def set_outputs(self, session, second, primary_mode="1024x768"):
        """The outputs as asked; returns once Windows reports them."""
        change_outputs(session, second, primary_mode)
        width, height = map(int, primary_mode.split("x"))
        expected = [f"0 0 {width} {height} primary"] + (["1024 0 1824 600 other"] if second else [])
        if hasattr(self, "prefix"):
            check(wait_until(lambda: self.query("monitors").splitlines() == expected, PATIENCE),
                  f"Windows did not report {expected}: {self.query('monitors')}")

    def cover_time(self, monitor, started):
        """Seconds from started until a saver window covers the monitor.
        How soon that is for a user is measured by
        scripts/benchmarks/latency.sh; here only that it comes."""
        check(wait_until(lambda: self.covered(monitor), PATIENCE), f"{monitor} was not covered")
        return time.monotonic() - started

    def saver_windows(self):
        """The rectangles of the saver's visible windows, sorted."""
        return sorted(tuple(map(int, w.split(","))) for w in self.query("windows", "screensaver").split()[1:])

    # --- cases ----------------------------------------------------------

    def a_monitor_plugged_in_gets_its_own_window_desktop_and_colony(self):
        process, _ = self.start_saver("/s")
        time.sleep(0.5)
        plugged = time.monotonic()
        self.set_outputs(self.session, second=True)
        self.session.monitors = [PRIMARY, SECOND]
        covered_after = self.cover_time(SECOND, plugged)
        self.check_saver_window_is_topmost(SECOND)
        # Its own part of the desktop, captured when it came.
        note = self.check_crawlers(SECOND, plugged, self.picture_on(SECOND))
        check(self.running(process), "the saver ended")
        # Opened after the saver covered the monitor: below it.
        self.open_late_window(SECOND)
        answer = self.window_at(SECOND, 40 + 100, 40 + 75)
        check(answer[1] == "screensaver", f"a window opened later lies above the saver: {answer}")
        self.check_pointer_move_ends(process, SECOND)
        return f"covered after {covered_after:.2f} s; {note}"

    def a_monitor_unplugged_loses_its_window_and_the_saver_goes_on(self):
        self.set_outputs(self.session, second=True)
        self.session.monitors = [PRIMARY, SECOND]
        process, _ = self.start_saver("/s")
        check(wait_until(lambda: self.saver_windows() == sorted([PRIMARY.rect(), SECOND.rect()]), PATIENCE),
              f"the saver's windows at the start are {self.saver_windows()}")
        unplugged = time.monotonic()
        self.set_outputs(self.session, second=False)
        self.session.monitors = [PRIMARY]
        check(wait_until(lambda: self.saver_windows() == [PRIMARY.rect()], PATIENCE),
              f"the saver's windows are {self.saver_windows()} once the second monitor went")
        gone_after = time.monotonic() - unplugged
        check(self.running(process), "the saver ended when a monitor went")
        check(self.covered(PRIMARY), "the primary is no longer covered")
        area = (PRIMARY.x_left, PRIMARY.x_top, PRIMARY.width, PRIMARY.height)
        before = self.session.screenshot().crop(*area)
        check(wait_until(lambda: self.session.screenshot().crop(*area).data != before.data, PATIENCE),
              "the primary's crawlers stopped")
        # The keyboard may have been with the window that went.
        check(wait_until(self.saver_is_foreground, PATIENCE), "no saver window has the keyboard")
        self.session.xdotool("key", "space")
        check(self.ends_within(process), "a key did not end the saver")
        check(process.returncode == 0, f"the saver ended with exit code {process.returncode}")
        return f"its window went after {gone_after:.2f} s; the saver went on over the primary; a key ended it"

    def the_primary_changes_mode_and_its_window_follows(self):
        process, _ = self.start_saver("/s")
        time.sleep(0.5)
        changed = time.monotonic()
        self.set_outputs(self.session, second=False, primary_mode="800x600")
        self.session.monitors = [SMALL_PRIMARY]
        covered_after = self.cover_time(SMALL_PRIMARY, changed)
        # The picture it showed, kept from its top-left corner: the desktop
        # under a saver window cannot be captured again.
        note = self.check_crawlers(SMALL_PRIMARY, changed, lambda x, y: picture_colour(PRIMARY, x, y))
        self.check_pointer_move_ends(process, SMALL_PRIMARY)
        return f"followed after {covered_after:.2f} s; {note}"

    def the_system_s_display_change_message_is_followed_at_once(self):
        # As Windows does it: the layout changes, then WM_DISPLAYCHANGE.
        # The saver's own looking is off, so windows that follow followed
        # the message.
        events = self.start_saver_events("no-poll")
        steps = [
            (dict(second=True), [PRIMARY.rect(), SECOND.rect()]),
            (dict(second=True, primary_mode="800x600"), [SMALL_PRIMARY.rect(), SECOND.rect()]),
            (dict(second=False), [PRIMARY.rect()]),
        ]
        took = []
        for outputs, expected in steps:
            self.set_outputs(self.session, **outputs)
            # Windows reports the new layout by now; a saver that still
            # looked by itself would have followed it in this time.
            time.sleep(2 * LOOK_SECONDS)
            # Should Wine ever send the message itself, this says so.
            check(events.windows() != expected, "the windows followed before the message was sent")
            events.command("displaychange")
            took.append(seconds_until(lambda: events.windows() == expected))
            check(took[-1] is not None, f"after WM_DISPLAYCHANGE the windows lie at {events.windows()}, not {expected}")
        check(events.ticks() > 0, "no tick was drawn")
        return f"three changes, each followed on the message, after {max(took):.2f} s at most"

    def check_saver_window_is_topmost(self, monitor):
        answer = self.window_at(monitor, monitor.width // 2, monitor.height // 2)
        check(int(answer[2], 16) & 0x8, f"{monitor}: the saver window is not topmost: {answer}")


def main():
    options = suite_arguments().parse_args()
    with Session(keep=options.keep, layout="right") as session:
        runner = Runner(f"wine {options.arch} monitor changes", session,
                        os.path.join(options.artifacts, f"{options.arch}-monitor-changes"))
        suite = ChangesSuite(session, options.arch, options.bin)
        cases = [
            suite.a_monitor_plugged_in_gets_its_own_window_desktop_and_colony,
            suite.a_monitor_unplugged_loses_its_window_and_the_saver_goes_on,
            suite.the_primary_changes_mode_and_its_window_follows,
            suite.the_system_s_display_change_message_is_followed_at_once,
        ]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
