#!/usr/bin/env python3
"""The Windows saver's pixels under Wine against vermix-render's, for one build.

Usage: saver_pixels_test.py --arch i686|x86_64 --bin DIR --render VERMIX_RENDER

The saver's own windows run inside small test programs (test_saver_host.exe,
test_preview_pixels.exe) that hand them a fixed seed and stop the animation
after a known number of ticks. The screen must then show exactly what
vermix-render draws for the same seed, size, background and ticks: the
back buffer, the blits of the changed areas and the capture of the desktop
add nothing and lose nothing.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SaverFixture, picture_colour  # noqa: E402
from winetest import CRAWLER_COLOURS, Image, Runner, Session, check, wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768

SEED = 45296789  # 12:34:56.789
PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_WIDTH, PREVIEW_HEIGHT = 140, 130, 320, 240  # the test host's preview area
HOST_LEFT, HOST_TOP, HOST_RIGHT, HOST_BOTTOM = 100, 100, 500, 400  # the test host's window


class PixelSuite:
    def __init__(self, suite, render):
        self.suite = suite
        self.session = suite.session
        self.render = render

    def rendered(self, name, width, height, seed, ticks, *options, background=None):
        out = self.session.path(f"{name}.png")
        args = [self.render, "--size", f"{width}x{height}", "--seed", str(seed), "--ticks", str(ticks),
                "--out", out, *options]
        if background:
            args += ["--background", background]
        subprocess.run(args, check=True)
        return Image.read_png(out)

    def settled(self, ticks, period):
        """The screen once the animation has stopped after its ticks: two
        screenshots a second apart that agree, taken after the ticks' time."""
        time.sleep(ticks * period + 0.5)
        shots = [self.session.screenshot()]

        def same_again():
            time.sleep(1.0)
            shots.append(self.session.screenshot())
            return shots[-1].data == shots[-2].data
        check(wait_until(same_again, 30, interval=0), "the picture kept changing after the last tick")
        return shots[-1]

    def compare(self, shot, expected, what):
        diff = shot.differences(expected)
        check(not diff, f"{what}: {len(diff)} pixels differ from vermix-render's, first {diff[:4]}")

    def saver(self, ticks, *switches):
        process = self.suite.prefix.start([self.suite.win(os.path.join(self.suite.bin, "test_saver_host.exe")),
                                           str(SEED), str(ticks), *switches])
        self.suite.started.append(process)
        def up():
            answer = self.suite.query("at", 5, 5).split()
            return answer[1:2] == ["screensaver"] and answer[3:] == ["0", "0", str(WIDTH), str(HEIGHT)]
        check(wait_until(up, 20), "no full-screen saver window")
        return process

    # --- cases ----------------------------------------------------------

    def full_screen_over_the_desktop_equals_the_render(self):
        desktop = self.session.path("desktop.png")
        self.session.screenshot().save_png(desktop)
        ticks = 150
        self.saver(ticks, "turbo")
        shot = self.settled(ticks, 0.040)
        self.compare(shot, self.rendered("saver-desktop", WIDTH, HEIGHT, SEED, ticks, "--turbo",
                                         background=desktop), "Turbo over the desktop")
        return f"{WIDTH}x{HEIGHT}, seed {SEED}, {ticks} Turbo ticks: every pixel as rendered"

    def full_screen_over_black_equals_the_render(self):
        ticks = 200
        self.saver(ticks, "black")
        shot = self.settled(ticks, 0.040)
        self.compare(shot, self.rendered("saver-black", WIDTH, HEIGHT, SEED, ticks), "Normal over black")
        return f"{WIDTH}x{HEIGHT}, seed {SEED}, {ticks} ticks: every pixel as rendered"

    def start_preview(self, ticks, *switches):
        hwnd_file = self.session.path("preview-host.txt")
        if os.path.exists(hwnd_file):
            os.remove(hwnd_file)
        process = self.suite.prefix.start([self.suite.win(os.path.join(self.suite.bin, "test_preview_pixels.exe")),
                                           self.suite.win(hwnd_file), str(SEED), str(ticks), *switches])
        self.suite.started.append(process)
        check(wait_until(lambda: os.path.exists(hwnd_file) and os.path.getsize(hwnd_file) > 0, 20),
              "the preview host did not come up")
        return process, int(open(hwnd_file).read())

    def close_preview(self, process, host):
        # Closing the host window destroys the preview area and the preview in
        # it, which ends the run, as when the display settings close.
        self.suite.query("post", host, "close")
        check(self.suite.ends_within(process, 5), "the preview did not end with its host window")

    def preview_shows_the_screen_shrunk_with_crawlers_at_its_centre(self):
        ticks = 60
        process, host = self.start_preview(ticks)
        shot = self.settled(ticks, 0.070).crop(PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_WIDTH, PREVIEW_HEIGHT)
        self.close_preview(process, host)
        # The whole screen shrunk: each quadrant of the preview shows the
        # colour of that quadrant of the screen, away from the quadrants'
        # edges, the decoy window the picture program keeps bottom right and
        # the host window itself, which was on the screen when it was taken.
        scale_x, scale_y = WIDTH / PREVIEW_WIDTH, HEIGHT / PREVIEW_HEIGHT

        def shows_the_host(x, y):
            return HOST_LEFT - 1 <= x * scale_x <= HOST_RIGHT + 1 and HOST_TOP - 1 <= y * scale_y <= HOST_BOTTOM + 1
        cx, cy = PREVIEW_WIDTH // 2, PREVIEW_HEIGHT // 2
        reach = ticks + 3
        crawler, far, strange = 0, [], []
        for x, y, colour in shot.pixels():
            expected = picture_colour(self.suite.primary, int(x * scale_x), int(y * scale_y))
            if colour == expected or shows_the_host(x, y):
                continue
            near_edge = abs(x - cx) <= 1 or abs(y - cy) <= 1 or (x >= PREVIEW_WIDTH - 21 and y >= PREVIEW_HEIGHT - 21)
            if colour in CRAWLER_COLOURS:
                crawler += 1
                if max(abs(x - cx), abs(y - cy)) > reach:
                    far.append((x, y))
            elif not near_edge:
                strange.append((x, y, colour, expected))
        check(not strange, f"pixels neither the shrunk screen nor crawlers: {strange[:5]} ({len(strange)})")
        check(not far, f"crawler pixels beyond {reach} px of the preview's centre: {far[:5]}")
        check(crawler > 100, f"only {crawler} crawler pixels in the preview")
        return f"{crawler} crawler pixels within {reach} px of the centre of the shrunk screen"

    def preview_over_black_equals_the_render(self):
        ticks = 80
        process, host = self.start_preview(ticks, "black")
        shot = self.settled(ticks, 0.070).crop(PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_WIDTH, PREVIEW_HEIGHT)
        self.close_preview(process, host)
        self.compare(shot, self.rendered("preview-black", PREVIEW_WIDTH, PREVIEW_HEIGHT, SEED, ticks),
                     "the preview over black")
        return f"{PREVIEW_WIDTH}x{PREVIEW_HEIGHT}, {ticks} ticks: every pixel as rendered"

    def refused_capture_or_memory_leave_black_not_garbage(self):
        answer = self.suite.prefix.run([self.suite.win(os.path.join(self.suite.bin, "test_back_buffer.exe"))])
        expected = ["capture-fails black", "no-screen black", "too-big refused", "picture copied"]
        check(answer.split() == " ".join(expected).split(), f"the back buffer says {answer!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "wine-artifacts"))
    options = parser.parse_args()

    with Session(WIDTH, HEIGHT, keep=options.keep) as session:
        runner = Runner(f"pixels {options.arch}", session, os.path.join(options.artifacts, options.arch))
        suite = SaverFixture(session, options.arch, options.bin)
        pixels = PixelSuite(suite, os.path.abspath(options.render))
        cases = [
            pixels.full_screen_over_the_desktop_equals_the_render,
            pixels.full_screen_over_black_equals_the_render,
            pixels.preview_shows_the_screen_shrunk_with_crawlers_at_its_centre,
            pixels.preview_over_black_equals_the_render,
            pixels.refused_capture_or_memory_leave_black_not_garbage,
        ]
        ran = 0
        try:
            for case in cases:
                if options.only and options.only not in case.__name__:
                    continue
                ran += 1
                runner.case(case.__name__.replace("_", " "), case)
                suite.cleanup()
        finally:
            suite.cleanup()
        if ran == 0:
            print(f"no case matches --only {options.only}")
            return 1
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
