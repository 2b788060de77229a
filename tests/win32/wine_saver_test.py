#!/usr/bin/env python3
"""End-to-end tests of vermix2001.scr under Wine on Xvfb, for one build.

Usage: wine_saver_test.py --arch i686|x86_64 --bin DIR [--keep]

DIR is the cross build's output directory: vermix2001.scr, the test programs
(test_picture.exe, test_query.exe, test_preview_host.exe, test_late_window.exe,
test_no_sounds.exe) and
standins/PASSWORD.CPL (put into the prefix's system folder, where the saver
looks for it). One Xvfb and one Wine prefix serve every case. The
screen holds a known four-colour picture (test_picture.exe) that the saver
must capture; crawler pixels are told from it by colour.
"""

import collections
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import BLACK, SETTINGS_KEY, START_X, START_Y, SaverFixture, suite_arguments  # noqa: E402
from winetest import PATIENCE, Runner, Session, check, kill_processes, processes_running, wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
APP_DEFAULTS_KEY = r"HKCU\Software\Wine\AppDefaults\vermix2001.scr"


TIMER_DISPATCHED = re.compile(r"spy_enter_message\s+\((0x[0-9a-f]+)\).*\[0113\] WM_TIMER dispatched")


def timer_ticks(trace_path):
    """The ticks so far in a message trace (WINEDEBUG=+message): the most
    WM_TIMER messages dispatched to any one window, the saver's."""
    with open(trace_path, errors="replace") as trace:
        windows = collections.Counter(m.group(1) for m in TIMER_DISPATCHED.finditer(trace.read()))
    return max(windows.values(), default=0)


class Suite(SaverFixture):
    def __init__(self, session, arch, bin_dir):
        # The stand-in PASSWORD.CPL goes into the system folder, the one
        # place the saver loads it from, when a case wants it.
        self.cpl_source = os.path.join(bin_dir, "standins", "PASSWORD.CPL")
        self.answer_file = session.path(f"answer-{arch}")
        self.password_log = session.path(f"password-{arch}.log")
        prefix = session.prefix(arch)
        super().__init__(session, arch, bin_dir,
                         saver_env={"VERMIX_PASSWORD_ANSWER": prefix.windows_path(self.answer_file),
                                    "VERMIX_PASSWORD_LOG": prefix.windows_path(self.password_log)})
        self.host_path = self.program("test_preview_host.exe")

        # On the NT family the saver must never ask, even when the system
        # wants a password and a password library is there to ask.
        self.put_password_library(True)
        self.set_answer(False)
        self.prefix.reg_add(DESKTOP_KEY, "ScreenSaveUsePassword", "REG_DWORD", 1)

    # --- helpers -------------------------------------------------------

    def put_password_library(self, present):
        target = os.path.join(self.prefix.system_folder(), "PASSWORD.CPL")
        if present:
            shutil.copy(self.cpl_source, target)
        elif os.path.exists(target):
            os.remove(target)

    def set_answer(self, right):
        with open(self.answer_file, "w") as f:
            f.write("1" if right else "0")

    def password_questions(self):
        if not os.path.exists(self.password_log):
            return []
        return open(self.password_log).read().splitlines()

    def cleanup(self):
        super().cleanup(self.host_path)

    # --- cases ----------------------------------------------------------

    def saver_covers_the_screen_with_the_desktop(self):
        process, started = self.start_saver("/s")
        answer = self.query("at", 5, 5).split()
        check(answer[1] == "screensaver", f"the window at (5, 5) is {answer}")
        check(int(answer[2], 16) & 0x8, f"the saver window is not topmost: {answer}")
        check(answer[3:] == ["0", "0", str(WIDTH), str(HEIGHT)], f"the saver window does not cover the screen: {answer}")
        note = self.check_crawlers(self.primary, started, self.picture_on(self.primary))
        check(self.running(process), "the saver ended by itself")
        self.stop(process)
        return note

    def desktop_off_gives_black(self):
        self.prefix.reg_add(SETTINGS_KEY, "Desktop", "REG_DWORD", 0)
        try:
            process, started = self.start_saver("/s")
            note = self.check_crawlers(self.primary, started, lambda x, y: BLACK)
            self.stop(process)
            return note
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Desktop")

    def repaint_keeps_the_tracks(self):
        # Whatever makes the system repaint the saver (a notification passing
        # over it, a window shown and hidden) must show the picture as it is
        # now, tracks included, not the desktop as it was captured.
        process, _ = self.start_saver("/s")
        time.sleep(3.0)
        saver = self.query("at", 5, 5).split()[0]
        picture = self.picture_on(self.primary)
        before = len(self.crawler_pixels(self.session.screenshot(), self.primary, picture))
        check(self.query("invalidate", saver) == "repainted", "the saver window could not be invalidated")
        after = len(self.crawler_pixels(self.session.screenshot(), self.primary, picture))
        check(after >= 0.9 * before, f"{before} crawler pixels before the repaint, {after} right after")
        self.stop(process)
        return f"{before} crawler pixels before the repaint, {after} right after"

    def turbo_with_sound_runs_four_steps_a_tick(self):
        # Normal speed: never more than one step a tick (checked above).
        # Turbo: crawlers get clearly further than one step a tick allows.
        # The ticks are counted, not reckoned from the time, as Wine's
        # message trace shows them: each WM_TIMER the saver window was sent.
        self.prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1)
        self.prefix.reg_add(SETTINGS_KEY, "Sound", "REG_DWORD", 1)
        trace_path = self.session.path(f"turbo-trace-{self.arch}.txt")
        try:
            with open(trace_path, "w") as trace:
                process, _ = self.start_saver("/s", extra_env={"WINEDEBUG": "+message"}, stderr=trace)
            check(wait_until(lambda: timer_ticks(trace_path) >= 60, PATIENCE), "fewer than 60 ticks came")
            shot = self.session.screenshot()
            # Read after the screenshot: at least the ticks it shows.
            ticks = timer_ticks(trace_path)
            cx, cy = self.primary.centre()
            picture = self.picture_on(self.primary)
            reach = max((max(abs(x - cx), abs(y - cy)) for x, y, c in shot.pixels() if c != picture(x, y)),
                        default=0)
            one_step_a_tick = ticks + 3
            check(reach > one_step_a_tick, f"Turbo crawlers reach {reach} px in {ticks} ticks, no further than "
                                           f"one step a tick ({one_step_a_tick} px)")
            check(self.running(process), "the saver with sound ended by itself")
            self.stop(process)
            return f"reach {reach} px after {ticks} ticks (one step a tick: at most {one_step_a_tick} px)"
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Speed")
            self.prefix.reg_delete(SETTINGS_KEY, "Sound")

    def jitter_keeps_it_running_five_pixels_end_it(self):
        # Wine, like Windows, sends a mouse move (at 0, 0) as the window
        # appears; were the first move not ignored, that alone would end it.
        took = []
        for end_x, end_y in ((START_X + 5, START_Y), (START_X, START_Y - 5)):
            process, _ = self.start_saver("/s")
            time.sleep(0.5)
            for dx, dy in ((4, 4), (-4, -4), (4, -4), (-4, 4), (0, 0), (-4, 0), (0, 4)):
                self.session.xdotool("mousemove", START_X + dx, START_Y + dy)
                time.sleep(0.1)
            time.sleep(0.5)
            check(self.running(process), "moves of 4 pixels ended the saver")
            self.session.xdotool("mousemove", end_x, end_y)
            took.append(self.end_seconds(process))
            check(took[-1] is not None, f"a move to ({end_x}, {end_y}) did not end the saver")
        return f"a 5-pixel move ended it after {max(took):.2f} s at most"

    def keys_and_buttons_end_it(self):
        took = []
        for what in (("key", "x"), ("key", "alt"), ("key", "F10"), ("click", "1"), ("click", "2"), ("click", "3")):
            process, _ = self.start_saver("/s")
            time.sleep(0.5)
            self.session.xdotool(*what)
            took.append(self.end_seconds(process))
            check(took[-1] is not None, f"{' '.join(what)} did not end the saver")
        return f"each ended it, after {max(took):.2f} s at most"

    def second_instance_exits_at_once(self):
        first, _ = self.start_saver("/s")
        try:
            for args in (["/s"], ["/p", "0"], ["/p", str(self.picture_hwnd)], ["/c"], ["/a"], [], ["/x"], ["s"]):
                second = self.prefix.start([self.scr, *args])
                check(self.ends_within(second), f"a second instance with {args} kept running")
                check(self.running(first), f"the first instance ended when a second started with {args}")
            check(self.saver_window_up(), "the first saver's window went away")
        finally:
            self.stop(first)

    def preview_lives_in_the_host_window(self):
        # Wine 8 shows nothing a process draws into a child of another
        # process's window (its DC gets no surface), so the pixels of the
        # shrunk preview are checked with "/p 0" below; here the window, its
        # timer-driven life and its end.
        hwnd_file = self.session.path(f"preview-{self.arch}.txt")
        trigger = self.session.path(f"preview-close-{self.arch}")
        host = self.prefix.start([self.host_path, self.win(hwnd_file), self.win(trigger)])
        self.started.append(host)
        try:
            check(wait_until(lambda: os.path.exists(hwnd_file) and os.path.getsize(hwnd_file) > 0, PATIENCE),
                  "the preview host did not come up")
            area = int(open(hwnd_file).read())
            process, _ = self.start_saver("/p", str(area), wait_window=False)
            # Polled: while creation runs the child is there but not yet visible.
            expected = ["screensaver", "58000000", "0", "0", "320", "240"]
            child = []
            found = wait_until(lambda: child.append(self.query("child", area).split()) or child[-1][1:] == expected,
                               PATIENCE)
            check(found, f"the preview window is {child[-1]}, not a disabled visible child filling the area")
            check(self.running(process), "the preview ended by itself")
            check(not self.saver_window_up(), "the preview opened a full-screen window")

            # While the preview runs, a full-screen saver is refused.
            second = self.prefix.start([self.scr, "/s"])
            check(self.ends_within(second), "a /s started during the preview kept running")
            check(self.running(process), "the preview ended when a second instance started")

            open(trigger, "w").close()
            check(self.ends_within(process), "the preview did not end when its window was destroyed")
        finally:
            kill_processes(processes_running(self.host_path))

    def preview_into_a_handle_that_is_no_window_ends(self):
        # The window cannot be created: the process ends at once, silently.
        process, _ = self.start_saver("/p", "123456789", wait_window=False)
        check(self.ends_within(process), "a preview into no window kept running")
        check(process.returncode == 0, f"it ended with exit code {process.returncode}")

    def preview_without_parent_is_a_closable_popup(self):
        # An unusable handle gives a topmost maximised popup; its field is
        # the client size during creation (nothing yet), but input still
        # closes it like the saver.
        process, _ = self.start_saver("/p", "junk")
        time.sleep(1.0)
        answer = self.query("at", 5, 5).split()
        check(answer[1] == "screensaver" and int(answer[2], 16) & 0x8,
              f"the window at (5, 5) is {answer}, not a topmost saver window")
        check(self.running(process), "the preview ended by itself")
        self.stop(process)

    def foreground_window_comes_back(self):
        # A click makes the picture the foreground window. The topmost decoy
        # of test_picture.exe lies above it: left to itself, the system would
        # activate that one once the saver is gone.
        self.session.xdotool("mousemove", 200, 200, "click", 1)
        check(wait_until(lambda: self.query("foreground") == str(self.picture_hwnd), PATIENCE),
              "the picture is not in the foreground to start with")
        process, _ = self.start_saver("/s")
        time.sleep(0.5)
        saver = self.query("at", 5, 5).split()[0]
        check(self.query("foreground") == saver, "the saver did not take the foreground")
        self.stop(process)
        check(wait_until(lambda: self.query("foreground") == str(self.picture_hwnd), PATIENCE),
              "the picture window is not in the foreground after the saver")

    def late_ticks_and_second_close_do_no_harm(self):
        # Two close requests and timer ticks queued behind them: the second
        # WM_DESTROY and the ticks arrive after the texture and bitmap are
        # gone, and the process must still end cleanly.
        process, _ = self.start_saver("/s")
        time.sleep(0.5)
        saver = self.query("at", 5, 5).split()[0]
        self.query("post", saver, "destroy", "timer", "destroy", "timer", "timer")
        check(self.ends_within(process), "the saver did not end after WM_DESTROY")
        check(process.returncode == 0, f"the saver ended with exit code {process.returncode}")

    def sound_that_cannot_play_does_not_stop_it(self):
        # Sound on: one looping sound at start and a new one every tenth
        # tick on average, where none can be played. Once with a copy of the
        # saver whose WAVE resources are gone, once with every Wine audio
        # driver switched off, so that winmm has no device to play on
        # (PlaySoundA answers at once and fails in its playing thread), and
        # once with no winmm to load at all.
        folder = os.path.join(self.bin, "no-sounds")
        os.makedirs(folder, exist_ok=True)
        silent = self.win(os.path.join(folder, "vermix2001.scr"))
        made = self.prefix.run([self.program("test_no_sounds.exe"), self.scr, silent]).strip()
        check(made == "dropped", f"the copy without sounds was not made: {made}")
        listing = subprocess.run(["wrestool", "-l", os.path.join(folder, "vermix2001.scr")],
                                 capture_output=True, text=True, check=True).stdout
        check("WAVE" not in listing and "DESCRIPTION" in listing, f"the copy's resources: {listing}")
        no_audio = {"WINEDLLOVERRIDES": "mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"}
        no_winmm = {"WINEDLLOVERRIDES": "mscoree,mshtml=;winmm=d"}
        picture = self.picture_on(self.primary)
        self.prefix.reg_add(SETTINGS_KEY, "Sound", "REG_DWORD", 1)
        notes = []
        try:
            for name, scr, env in (("without its sounds", silent, {}), ("with no audio device", self.scr, no_audio),
                                   ("without winmm", self.scr, no_winmm)):
                process, started = self.start_saver("/s", scr=scr, extra_env=env)
                self.check_crawlers(self.primary, started, picture)
                counts = [len(self.crawler_pixels(self.session.last_screenshot, self.primary, picture))]
                # Some 75 ticks, some seven changes of sound, none played.
                time.sleep(3.0)
                check(self.running(process), f"{name}: the saver ended by itself")

                def went_on():
                    counts[1:] = [len(self.crawler_pixels(self.session.screenshot(), self.primary, picture))]
                    return counts[1] > counts[0]
                check(wait_until(went_on, PATIENCE),
                      f"{name}: the crawlers did not go on ({counts[0]} then {counts[1]} crawler pixels)")
                self.stop(process)
                check(process.returncode == 0, f"{name}: exit code {process.returncode}")
                notes.append(f"{name}: {counts[0]} then {counts[1]} crawler pixels")
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Sound")
            kill_processes(processes_running(silent))
        return "; ".join(notes)

    def nt_never_asks_for_the_password(self):
        # Set up for every case: the system wants a password and the
        # library that asks for it is in the system folder. On NT input still
        # closes the saver at once, and no case before this one was asked.
        process, _ = self.start_saver("/s")
        time.sleep(0.5)
        self.session.xdotool("key", "x")
        check(self.ends_within(process), "a key did not end the saver")
        check(self.password_questions() == [], f"asked on NT: {self.password_questions()}")

    # The 95/98 family (32-bit prefix with Windows 98 for the saver only).

    def with_windows_98(self, function):
        self.prefix.reg_add(APP_DEFAULTS_KEY, "Version", "REG_SZ", "win98")
        try:
            function()
        finally:
            self.prefix.reg_delete(APP_DEFAULTS_KEY)
            self.put_password_library(True)
            self.set_answer(False)
            self.prefix.reg_add(DESKTOP_KEY, "ScreenSaveUsePassword", "REG_DWORD", 1)

    def wrong_password_keeps_it_right_one_closes(self):
        def run():
            before = len(self.password_questions())
            self.set_answer(False)
            process, _ = self.start_saver("/s")
            time.sleep(0.5)
            self.session.xdotool("key", "x")
            check(wait_until(lambda: len(self.password_questions()) == before + 1, PATIENCE),
                  "the password was not asked")
            asked_window = int(self.password_questions()[-1].split()[1].split("=")[1])
            check(asked_window != 0, "the password was asked for no window")
            time.sleep(1.0)
            check(self.running(process), "a wrong password ended the saver")
            # After a prompt the next move is ignored however far it goes.
            self.session.xdotool("mousemove", START_X + 200, START_Y + 150)
            time.sleep(1.0)
            check(self.running(process), "the first move after a refused password ended the saver")
            check(len(self.password_questions()) == before + 1, "the first move after the prompt asked again")
            # The next qualifying input asks again; now the answer is right.
            self.set_answer(True)
            self.session.xdotool("click", "1")
            check(wait_until(lambda: len(self.password_questions()) == before + 2, PATIENCE),
                  "the password was not asked again")
            check(self.ends_within(process), "the right password did not end the saver")
        self.with_windows_98(run)

    def no_password_library_or_no_password_closes(self):
        def run():
            for library, use_password in ((False, 1), (True, 0)):
                self.put_password_library(library)
                self.prefix.reg_add(DESKTOP_KEY, "ScreenSaveUsePassword", "REG_DWORD", use_password)
                before = len(self.password_questions())
                process, _ = self.start_saver("/s")
                time.sleep(0.5)
                self.session.xdotool("key", "x")
                check(self.ends_within(process),
                      f"with{'' if library else 'out'} PASSWORD.CPL and ScreenSaveUsePassword={use_password} "
                      "the saver did not close")
                check(len(self.password_questions()) == before, "the password was asked")
        self.with_windows_98(run)


def main():
    parser = suite_arguments()
    options = parser.parse_args()

    with Session(WIDTH, HEIGHT, keep=options.keep) as session:
        runner = Runner(f"wine {options.arch}", session, os.path.join(options.artifacts, options.arch))
        started = time.monotonic()
        suite = Suite(session, options.arch, options.bin)
        print(f"prefix and picture ready in {time.monotonic() - started:.1f} s", flush=True)
        cases = [
            suite.saver_covers_the_screen_with_the_desktop,
            suite.desktop_off_gives_black,
            suite.repaint_keeps_the_tracks,
            suite.turbo_with_sound_runs_four_steps_a_tick,
            suite.jitter_keeps_it_running_five_pixels_end_it,
            suite.keys_and_buttons_end_it,
            suite.second_instance_exits_at_once,
            suite.preview_lives_in_the_host_window,
            suite.preview_into_a_handle_that_is_no_window_ends,
            suite.preview_without_parent_is_a_closable_popup,
            suite.foreground_window_comes_back,
            suite.late_ticks_and_second_close_do_no_harm,
            suite.sound_that_cannot_play_does_not_stop_it,
            suite.nt_never_asks_for_the_password,
        ]
        if options.arch == "i686":
            cases += [suite.wrong_password_keeps_it_right_one_closes,
                      suite.no_password_library_or_no_password_closes]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
