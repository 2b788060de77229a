#!/usr/bin/env python3
"""The full-screen saver while the display sleeps, under Wine, for one build.

Usage: wine_display_power_test.py --arch i686|x86_64 --bin DIR [--keep] [--only TEXT]

Wine never sends the power broadcasts that tell a window the display went
off or came back. So the saver's own windows run inside a test program
(test_saver_events.exe) that delivers them on command, laid out as the
system lays them out, and reports how many ticks the windows have drawn.
While the display is off no tick may run and the screen may not change;
once it is back the ticks go on at their pace, with none made up for the
time it was off. The real saver is checked for what Wine does see: it asks
for the broadcasts and gives them up when it ends.
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SAVER_PERIOD, SaverFixture, suite_arguments  # noqa: E402
from winetest import PATIENCE, Runner, Session, check, seconds_until, wait_until  # noqa: E402

DEBUG_KEY = r"HKCU\Software\Wine\Debug"
OFF_SECONDS = 2.0
SOUND_CALL = re.compile(r"Call winmm\.PlaySoundA\(([0-9a-f]+),")


class PowerSuite(SaverFixture):
    def display_off_then_back(self, off, back):
        events = self.start_saver_events("turbo")
        check(wait_until(lambda: events.ticks() >= 10, PATIENCE), "no ticks before the display went off")
        at_off = events.ticks(off)
        # Once the last tick's rectangles have reached the X server.
        shot = self.settled_screenshot(0, 0)
        time.sleep(OFF_SECONDS)
        still = self.session.screenshot()
        ran = events.ticks() - at_off
        check(ran == 0, f"{ran} ticks ran in the {OFF_SECONDS:.1f} s and more the display was off")
        check(still.data == shot.data, "the picture changed while the display was off")

        sent = time.monotonic()
        at_back = events.ticks(back)
        check(at_back == at_off, f"{at_back - at_off} ticks ran while the display came back")
        # Back, the ticks go on at their pace and never ahead of it: the
        # ticks of the time it was off, made up, would put them some
        # OFF_SECONDS / SAVER_PERIOD ahead at once. A busy machine only
        # makes them fewer.
        seen = []

        def ticking():
            count = events.ticks() - at_back
            elapsed = time.monotonic() - sent
            most = int(elapsed / SAVER_PERIOD) + 3
            check(count <= most, f"{count} ticks {elapsed:.2f} s after the display came back, at most {most} at "
                                 f"the pace: a burst")
            seen.append((elapsed, count))
            return count >= 25
        check(seconds_until(ticking, interval=0.02) is not None,
              f"only {seen[-1][1]} ticks {seen[-1][0]:.1f} s after the display came back")
        check(wait_until(lambda: self.session.screenshot().data != still.data, PATIENCE),
              "the picture did not move once the display was back")
        first = next(elapsed for elapsed, count in seen if count > 0)
        return f"none while off; back, the first tick after {first:.2f} s, 25 after {seen[-1][0]:.2f} s"

    def broadcasts_of_other_settings_change_nothing(self):
        # Another power setting, and a display broadcast too short to hold
        # its value, say nothing about the display.
        events = self.start_saver_events("turbo")
        before = events.ticks("other off")
        events.ticks("short off")
        took = seconds_until(lambda: events.ticks() - before >= 10)
        check(took is not None, f"only {events.ticks() - before} ticks after them")
        return f"10 ticks in the {took:.2f} s after them"

    def a_key_ends_the_saver_while_the_display_is_off(self):
        events = self.start_saver_events("turbo")
        time.sleep(0.5)
        events.ticks("display off")
        self.session.xdotool("key", "space")
        check(self.ends_within(events.process), "a key did not end the saver while the display was off")

    def sound_stops_with_the_display_and_comes_back_with_it(self):
        # Wine's relay trace shows each PlaySoundA the saver makes: the
        # looping sound at the start, a stop (a null sound) when the display
        # goes off, none while it is off, the same loop again once it is back.
        trace_path = self.session.path(f"sound-trace-{self.arch}.txt")
        self.prefix.reg_add(DEBUG_KEY, "RelayInclude", "REG_SZ", "winmm.PlaySoundA")
        try:
            with open(trace_path, "w") as trace:
                events = self.start_saver_events("sound", extra_env={"WINEDEBUG": "+relay"}, stderr=trace)
            time.sleep(0.5)
            events.ticks("display off")
            time.sleep(0.5)
            at_off = self.sounds(trace_path)
            time.sleep(OFF_SECONDS)
            while_off = self.sounds(trace_path)[len(at_off):]
            events.ticks("display on")
            check(wait_until(lambda: len(self.sounds(trace_path)) > len(at_off), PATIENCE),
                  "no sound once the display was back")
            back = self.sounds(trace_path)[len(at_off)]
        finally:
            self.prefix.reg_delete(DEBUG_KEY, "RelayInclude")
        check(at_off and at_off[0] in (701, 702, 703), f"the sounds at the start were {at_off}")
        check(at_off[-1] == 0, f"the last sound call before the display went off was {at_off[-1]}, not a stop")
        playing = [s for s in at_off if s][-1]
        check(not while_off, f"sounds played while the display was off: {while_off}")
        check(back == playing, f"sound {back} came back, not the loop that was playing ({playing})")
        return f"{len(at_off) - 1} sound changes, a stop, then {back} again"

    def sounds(self, trace_path):
        """The sound resource of each PlaySoundA call traced so far (0: a stop)."""
        with open(trace_path, errors="replace") as trace:
            return [int(m.group(1), 16) for m in SOUND_CALL.finditer(trace.read())]

    def the_saver_asks_for_the_display_state_and_gives_it_up_at_the_end(self):
        calls = {"RegisterPowerSettingNotification": 0, "UnregisterPowerSettingNotification": 0}
        trace_path = self.session.path(f"power-trace-{self.arch}.txt")
        self.prefix.reg_add(DEBUG_KEY, "RelayInclude", "REG_SZ", ";".join(f"user32.{name}" for name in calls))
        try:
            with open(trace_path, "w") as trace:
                process, _ = self.start_saver("/s", extra_env={"WINEDEBUG": "+relay"}, stderr=trace)
            time.sleep(0.5)
            self.stop(process)
        finally:
            self.prefix.reg_delete(DEBUG_KEY, "RelayInclude")
        with open(trace_path, errors="replace") as trace:
            for line in trace:
                for name in calls:
                    if f"Call user32.{name}(" in line:
                        calls[name] += 1
        check(calls == {name: 1 for name in calls}, f"calls made: {calls}")
        return "one window: asked once, given up once"


def main():
    options = suite_arguments().parse_args()
    with Session(1024, 768, keep=options.keep) as session:
        runner = Runner(f"wine {options.arch} display power", session,
                        os.path.join(options.artifacts, f"{options.arch}-display-power"))
        suite = PowerSuite(session, options.arch, options.bin)
        cases = [
            ("console display off then on", suite.display_off_then_back, "display off", "display on"),
            ("console display off then dimmed", suite.display_off_then_back, "display off", "display dimmed"),
            ("monitor power off then on", suite.display_off_then_back, "monitor off", "monitor on"),
            suite.broadcasts_of_other_settings_change_nothing,
            suite.a_key_ends_the_saver_while_the_display_is_off,
            suite.sound_stops_with_the_display_and_comes_back_with_it,
            suite.the_saver_asks_for_the_display_state_and_gives_it_up_at_the_end,
        ]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
