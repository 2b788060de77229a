"""The saver under Wine over a known desktop: what the Wine end-to-end tests
of vermix2001.scr share.

A SaverFixture copies the saver and its test programs into a directory of
the session, puts the stand-in desktop on the screen (test_picture.exe: four
quadrants on every monitor, in colours no crawler paints) and starts, asks
about and stops the saver. Pixels are told apart by colour: the picture of
each monitor, black, and where the screen differs from it, crawlers.
"""

import argparse
import os
import shutil
import subprocess
import time

from winetest import (CRAWLER_MARKS, PATIENCE, Image, check, kill_processes, processes_running,
                      seconds_until, wait_until)

# As in tests/win32/programs/test_colours.h.
PICTURE = [(0, 0, 200), (0, 160, 0), (0, 130, 130), (110, 110, 170)]
OTHER_MONITOR_PICTURE = [(60, 0, 120), (0, 90, 40), (40, 170, 230), (150, 150, 60)]
LATE_WINDOW = (200, 0, 200)
BLACK = (0, 0, 0)
SETTINGS_KEY = r"HKCU\Software\Quillmarsh\ScreenSavers\Vermix"
START_X, START_Y = 500, 400  # where the pointer rests when a saver starts, on the primary
SAVER_PERIOD = 0.040
PROGRAMS = ("vermix2001.scr", "test_picture.exe", "test_query.exe", "test_preview_host.exe",
            "test_late_window.exe", "test_saver_host.exe", "test_preview_pixels.exe", "test_back_buffer.exe",
            "test_no_sounds.exe", "test_saver_events.exe")


def picture_colour(monitor, x, y):
    """The stand-in desktop's colour at a point of the X screen on monitor."""
    colours = PICTURE if monitor.primary else OTHER_MONITOR_PICTURE
    right = x - monitor.x_left >= monitor.width // 2
    bottom = y - monitor.x_top >= monitor.height // 2
    return colours[(1 if right else 0) + (2 if bottom else 0)]


def suite_arguments():
    """The command line every suite of cases takes; add to it before parsing."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "wine-artifacts"),
                        help="where screenshots of failed cases go")
    parser.add_argument("--render", help="vermix-render, for the cases that compare pixels with it")
    return parser


def check_same_pixels(shot, expected, what):
    diff = shot.differences(expected)
    check(not diff, f"{what}: {len(diff)} pixels differ from vermix-render's, first {diff[:4]}")


class SaverEvents:
    """A running test_saver_events.exe and its command line on standard input."""

    def __init__(self, process):
        self.process = process

    def command(self, line):
        """Sends one command; returns its one line of answer."""
        check(self.process.poll() is None, f"test_saver_events ended with {self.process.returncode}")
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().decode().strip()
        check(answer and not answer.startswith("unknown"), f"{line!r} was answered {answer!r}")
        return answer

    def ticks(self, line="ticks"):
        """The ticks drawn so far, once the command has been handled."""
        return int(self.command(line).split()[1])

    def windows(self):
        """Each saver window's (left, top, right, bottom)."""
        return [tuple(map(int, w.split(","))) for w in self.command("windows").split()[2:]]


class SaverFixture:
    def __init__(self, session, arch, bin_dir, saver_env=None):
        self.session = session
        self.arch = arch
        self.prefix = session.prefix(arch)
        self.primary = session.monitors[0]
        self.saver_env = saver_env or {}
        # The saver runs from a directory of its own, where a test may put
        # files it should find beside it.
        self.bin = session.path(f"bin-{arch}")
        os.makedirs(self.bin)
        for name in PROGRAMS:
            shutil.copy(os.path.join(bin_dir, name), self.bin)
        self.scr = self.win(os.path.join(self.bin, "vermix2001.scr"))
        self.started = []

        picture_hwnd_file = session.path(f"picture-{arch}.txt")
        self.picture = self.prefix.start([self.win(os.path.join(self.bin, "test_picture.exe")),
                                          self.win(picture_hwnd_file)])
        check(wait_until(lambda: os.path.exists(picture_hwnd_file) and os.path.getsize(picture_hwnd_file) > 0, 60),
              "the test picture did not come up")
        self.picture_hwnd = int(open(picture_hwnd_file).read())
        check(wait_until(lambda: self.screen_shows_picture(), PATIENCE), "the test picture is not on the screen")

    def win(self, path):
        return self.prefix.windows_path(path)

    def program(self, name):
        return self.win(os.path.join(self.bin, name))

    def screen_shows_picture(self):
        shot = self.session.screenshot()
        for monitor in self.session.monitors:
            corners = [monitor.to_x(x, y) for x in (5, monitor.width - 6) for y in (5, monitor.height - 6)]
            if any(shot.pixel(x, y) != picture_colour(monitor, x, y) for x, y in corners):
                return False
        return True

    def query(self, *args):
        return self.prefix.run([self.program("test_query.exe"), *map(str, args)]).strip()

    def window_at(self, monitor, x, y):
        """test_query's answer for the top-level window at a point given
        relative to the monitor's top left: [hwnd, class, exstyle, left, top,
        right, bottom] with the rectangle in Windows coordinates."""
        return self.query("at", monitor.left + x, monitor.top + y).split()

    def saver_window_up(self):
        p = self.primary
        return f'("vermix2001.scr" "vermix2001.scr")  {p.width}x{p.height}+{p.x_left}+{p.x_top}' in \
            self.session.x_windows()

    def start_saver(self, *args, wait_window=True, scr=None, extra_env=None, **popen):
        """Starts the saver (or another copy of it, `scr`, a Windows path)
        with args (popen: more for subprocess.Popen, such as cwd); with
        wait_window, returns once its window has the keyboard."""
        self.session.xdotool("mousemove", *self.primary.to_x(START_X, START_Y))
        process = self.prefix.start([scr or self.scr, *args], extra_env={**self.saver_env, **(extra_env or {})},
                                    **popen)
        self.started.append(process)
        started = time.monotonic()
        if wait_window:
            check(wait_until(self.saver_window_up, PATIENCE), f"no full-screen saver window for {args}")
            # The window is mapped a moment before it is given the keyboard.
            check(wait_until(self.saver_is_foreground, PATIENCE),
                  f"the saver window for {args} did not take the foreground")
        return process, started

    def saver_is_foreground(self):
        """One of the saver's windows (any monitor's) has the keyboard."""
        points = [c for m in self.session.monitors for c in (m.left + 5, m.top + 5)]
        return self.query("foreground-at", *points) == "yes"

    def open_late_window(self, monitor, x=40, y=40, size=(200, 150)):
        """A plain window in LATE_WINDOW's colour at (x, y) of the monitor,
        as an application opened later would; returns its rectangle on the
        X screen. cleanup() ends it."""
        self.late_count = getattr(self, "late_count", 0) + 1
        hwnd_file = self.session.path(f"late-{self.arch}-{self.late_count}.txt")
        self.started.append(self.prefix.start([self.program("test_late_window.exe"), str(monitor.left + x),
                                               str(monitor.top + y), *map(str, size), self.win(hwnd_file)]))
        check(wait_until(lambda: os.path.exists(hwnd_file) and os.path.getsize(hwnd_file) > 0, PATIENCE),
              f"{monitor}: the late window did not come up")
        return (*monitor.to_x(x, y), *size)

    def check_pointer_move_ends(self, process, monitor):
        """Moving the pointer 40 pixels over the monitor (after a first move
        there) ends the saver, with exit code 0 and no process left; returns
        how long it took to end."""
        cx, cy = monitor.centre()
        self.session.xdotool("mousemove", cx, cy)
        time.sleep(0.2)
        self.session.xdotool("mousemove", cx + 40, cy + 40)
        took = self.end_seconds(process)
        check(took is not None, f"moving the mouse over {monitor} did not end the saver")
        check(process.returncode == 0, f"the saver ended with exit code {process.returncode}")
        check(wait_until(lambda: not processes_running(self.scr), PATIENCE), "the saver process is still there")
        return took

    def ends_within(self, process, seconds=PATIENCE):
        return self.end_seconds(process, seconds) is not None

    def end_seconds(self, process, seconds=PATIENCE):
        """How long the process took to end, or None when it still runs
        after the seconds."""
        started = time.monotonic()
        try:
            process.wait(seconds)
            return time.monotonic() - started
        except subprocess.TimeoutExpired:
            return None

    def running(self, process):
        return process.poll() is None

    def stop(self, process):
        """Ends a saver with a key press; fails (and kills it) if that does not work."""
        if self.running(process):
            self.session.xdotool("key", "space")
        if not self.ends_within(process):
            kill_processes(processes_running(self.scr))
            process.wait()
            raise AssertionError("the saver did not end on a key press")

    def cleanup(self, *more_programs):
        """Ends what a case left running: the Windows programs first (the
        saver and any of more_programs, Windows paths), then the start.exe
        that waits for each."""
        pids = processes_running(self.scr) + processes_running(self.program("test_late_window.exe"))
        for program in more_programs:
            pids += processes_running(program)
        kill_processes(pids)
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.started = []

    def run_cases(self, runner, cases, only=None):
        """Runs each case, a method (named by its name) or a tuple (name,
        function, arguments...), the ones whose name holds only if given,
        cleaning up after each."""
        ran = 0
        try:
            for case in cases:
                name, function, *args = case if isinstance(case, tuple) else (case.__name__.replace("_", " "), case)
                if only and only not in name and only not in name.replace(" ", "_"):
                    continue
                ran += 1
                runner.case(name, function, *args)
                self.cleanup()
        finally:
            self.cleanup()
        if ran == 0:
            # A run that checked nothing must not pass for one that did.
            print(f"FAIL {runner.title}: no case matches {only!r}", flush=True)
            runner.failures.append(f"no case matches {only!r}")

    def run_suite(self, runner, cases, options):
        """run_cases for a suite's main: the cases --only picks, the kept
        directory named with --keep; returns the exit code."""
        self.run_cases(runner, cases, options.only)
        if options.keep:
            print(f"kept {self.session.root}")
        return runner.exit_code()

    def crawler_pixels(self, shot, monitor, background):
        """(x, y, colour) of the pixels of monitor that differ from
        background(x, y)."""
        return [(x, y, colour)
                for x, y, colour in shot.pixels(monitor.x_left, monitor.x_top, monitor.width, monitor.height)
                if colour != background(x, y)]

    def check_crawlers(self, monitor, started, background, period=SAVER_PERIOD):
        """Waits until the monitor shows crawlers: more than 100 pixels
        other than background(x, y), heads, bodies and shadows among them.
        Every such pixel must lie near the monitor's centre, one pixel per
        timer period since `started` at most (time.monotonic() from before
        the colony started): a busy machine only ticks less in that time.
        Returns a note of what it saw and when."""
        cx, cy = monitor.centre()
        seen = {}

        def shown():
            shot = self.session.screenshot()
            elapsed = time.monotonic() - started
            reach = int(elapsed / period) + 3
            crawler = self.crawler_pixels(shot, monitor, background)
            far = [(x, y, c) for x, y, c in crawler if max(abs(x - cx), abs(y - cy)) > reach]
            check(not far, f"{monitor}: pixels other than the background beyond {reach} px of its centre "
                           f"after {elapsed:.1f} s: {far[:5]} ({len(far)})")
            seen.update(count=len(crawler), colours={c for _, _, c in crawler}, reach=reach, elapsed=elapsed)
            return seen["count"] > 100 and all(colour in seen["colours"] for colour, _ in CRAWLER_MARKS)

        if seconds_until(shown) is None:
            check(seen["count"] > 100, f"{monitor}: only {seen['count']} crawler pixels")
            for colour, name in CRAWLER_MARKS:
                check(colour in seen["colours"], f"{monitor}: no {name} pixel")
        return f"{seen['count']} crawler pixels within {seen['reach']} px of the centre after {seen['elapsed']:.1f} s"

    # --- the saver's own windows with a fixed seed, against vermix-render ----

    def start_saver_host(self, seed, ticks, *switches):
        """test_saver_host.exe: the saver's windows in a test program, seeded
        with `seed` and stopped after `ticks` ticks; once a saver window
        covers every monitor."""
        process = self.prefix.start([self.program("test_saver_host.exe"), str(seed), str(ticks), *switches])
        self.started.append(process)
        self.check_every_monitor_covered()
        return process

    def check_every_monitor_covered(self):
        """Waits until a saver window lies over each of the session's
        monitors (the others' come a moment after the primary's)."""
        check(wait_until(lambda: all(self.covered(m) for m in self.session.monitors), PATIENCE),
              "no saver window on every monitor")

    def start_saver_events(self, *switches, seed=45296789, monitors=None, extra_env=None, **popen):
        """test_saver_events.exe: the saver's windows in a test program that
        delivers the system's display messages on command; once a saver
        window covers each of monitors (the session's by default)."""
        self.session.xdotool("mousemove", *self.primary.to_x(START_X, START_Y))
        events = SaverEvents(self.prefix.start([self.program("test_saver_events.exe"), str(seed), *switches],
                                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, extra_env=extra_env,
                                               **popen))
        self.started.append(events.process)
        for monitor in monitors or self.session.monitors:
            check(wait_until(lambda: self.covered(monitor), PATIENCE), f"no saver window on {monitor}")
        return events

    def covered(self, monitor):
        """A saver window lies exactly over the monitor."""
        answer = self.window_at(monitor, 5, 5)
        return answer[1:2] == ["screensaver"] and tuple(map(int, answer[3:])) == monitor.rect()

    def settled_screenshot(self, ticks, period, shows=None):
        """The screen once the animation has stopped after its ticks: two
        screenshots a second apart that agree, taken after the ticks' time;
        given shows(shot), also one that shows what is expected at the end
        (on a machine busy with other work, a run may stand still for a
        moment before it is done). When no screenshot shows it in time, the
        last one, for the caller to name what differs."""
        time.sleep(ticks * period + 0.5)
        shots = [self.session.screenshot()]
        settled = []

        def done():
            time.sleep(1.0)
            shots[:] = [shots[-1], self.session.screenshot()]
            settled.append(shots[0].data == shots[1].data)
            return settled[-1] and (shows is None or shows(shots[1]))
        if not wait_until(done, 2 * PATIENCE, interval=0):
            check(any(settled) and shows is not None, "the picture kept changing after the last tick")
        return shots[-1]

    def rendered(self, render, name, width, height, seed, ticks, *options, background=None):
        """vermix-render's picture of a run, as an Image; `background` an
        Image of the field's size."""
        out = self.session.path(f"{name}.png")
        args = [render, "--size", f"{width}x{height}", "--seed", str(seed), "--ticks", str(ticks), "--out", out,
                *options]
        if background is not None:
            path = self.session.path(f"{name}-background.png")
            background.save_png(path)
            args += ["--background", path]
        subprocess.run(args, check=True)
        return Image.read_png(out)

    def picture_on(self, monitor):
        """The background callable for monitor's part of the stand-in desktop."""
        return lambda x, y: picture_colour(monitor, x, y)
