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

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SaverFixture, check_same_pixels, picture_colour, suite_arguments  # noqa: E402
from winetest import PATIENCE, Runner, Session, check, wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768

SEED = 45296789  # 12:34:56.789
PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_WIDTH, PREVIEW_HEIGHT = 140, 130, 320, 240  # the test host's preview area
HOST_LEFT, HOST_TOP, HOST_RIGHT, HOST_BOTTOM = 100, 100, 500, 400  # the test host's window


def preview_of(shot):
    return shot.crop(PREVIEW_LEFT, PREVIEW_TOP, PREVIEW_WIDTH, PREVIEW_HEIGHT)


class PixelSuite:
    def __init__(self, suite, render):
        self.suite = suite
        self.session = suite.session
        self.render = render

    def rendered(self, name, width, height, ticks, *options, background=None):
        return self.suite.rendered(self.render, name, width, height, SEED, ticks, *options, background=background)

    # --- cases ----------------------------------------------------------

    def full_screen_over_the_desktop_equals_the_render(self):
        desktop = self.session.screenshot()
        ticks = 150
        expected = self.rendered("saver-desktop", WIDTH, HEIGHT, ticks, "--turbo", background=desktop)
        self.suite.start_saver_host(SEED, ticks, "turbo")
        shot = self.suite.settled_screenshot(ticks, 0.040, shows=lambda s: s.data == expected.data)
        check_same_pixels(shot, expected, "Turbo over the desktop")
        return f"{WIDTH}x{HEIGHT}, seed {SEED}, {ticks} Turbo ticks: every pixel as rendered"

    def full_screen_over_black_equals_the_render(self):
        ticks = 200
        expected = self.rendered("saver-black", WIDTH, HEIGHT, ticks)
        self.suite.start_saver_host(SEED, ticks, "black")
        shot = self.suite.settled_screenshot(ticks, 0.040, shows=lambda s: s.data == expected.data)
        check_same_pixels(shot, expected, "Normal over black")
        return f"{WIDTH}x{HEIGHT}, seed {SEED}, {ticks} ticks: every pixel as rendered"

    def start_preview(self, ticks, *switches):
        hwnd_file = self.session.path("preview-host.txt")
        if os.path.exists(hwnd_file):
            os.remove(hwnd_file)
        process = self.suite.prefix.start([self.suite.win(os.path.join(self.suite.bin, "test_preview_pixels.exe")),
                                           self.suite.win(hwnd_file), str(SEED), str(ticks), *switches])
        self.suite.started.append(process)
        check(wait_until(lambda: os.path.exists(hwnd_file) and os.path.getsize(hwnd_file) > 0, PATIENCE),
              "the preview host did not come up")
        return process, int(open(hwnd_file).read())

    def close_preview(self, process, host):
        # Closing the host window destroys the preview area and the preview in
        # it, which ends the run, as when the display settings close.
        self.suite.query("post", host, "close")
        check(self.suite.ends_within(process), "the preview did not end with its host window")

    def preview_shows_the_screen_shrunk_with_crawlers_at_its_centre(self):
        ticks = 60
        reach = ticks + 3
        process, host = self.start_preview(ticks)
        shot = preview_of(self.suite.settled_screenshot(
            ticks, 0.070, shows=lambda s: len(self.shrunk_screen_crawlers(preview_of(s), reach)[0]) > 100))
        self.close_preview(process, host)
        crawler, far = self.shrunk_screen_crawlers(shot, reach)
        check(not far, f"pixels other than the shrunk screen beyond {reach} px of the preview's centre: "
                       f"{far[:5]} ({len(far)})")
        check(len(crawler) > 100, f"only {len(crawler)} crawler pixels in the preview")
        return f"{len(crawler)} crawler pixels within {reach} px of the centre of the shrunk screen"

    def shrunk_screen_crawlers(self, shot, reach):
        """The preview's pixels other than the shrunk screen, and those of
        them beyond reach of its centre, as (x, y, colour, expected)."""
        # The whole screen shrunk: each quadrant of the preview shows the
        # colour of that quadrant of the screen, away from the quadrants'
        # edges, the decoy window the picture program keeps bottom right and
        # the host window itself, which was on the screen when it was taken.
        scale_x, scale_y = WIDTH / PREVIEW_WIDTH, HEIGHT / PREVIEW_HEIGHT

        def shows_the_host(x, y):
            return HOST_LEFT - 1 <= x * scale_x <= HOST_RIGHT + 1 and HOST_TOP - 1 <= y * scale_y <= HOST_BOTTOM + 1
        cx, cy = PREVIEW_WIDTH // 2, PREVIEW_HEIGHT // 2
        crawler = []
        for x, y, colour in shot.pixels():
            expected = picture_colour(self.suite.primary, int(x * scale_x), int(y * scale_y))
            if colour == expected or shows_the_host(x, y):
                continue
            # Where the shrink may blend two of the picture's colours.
            if abs(x - cx) <= 1 or abs(y - cy) <= 1 or (x >= PREVIEW_WIDTH - 21 and y >= PREVIEW_HEIGHT - 21):
                continue
            crawler.append((x, y, colour, expected))
        return crawler, [p for p in crawler if max(abs(p[0] - cx), abs(p[1] - cy)) > reach]

    def preview_over_black_equals_the_render(self):
        ticks = 80
        expected = self.rendered("preview-black", PREVIEW_WIDTH, PREVIEW_HEIGHT, ticks)
        process, host = self.start_preview(ticks, "black")
        shot = self.suite.settled_screenshot(ticks, 0.070, shows=lambda s: preview_of(s).data == expected.data)
        self.close_preview(process, host)
        check_same_pixels(preview_of(shot), expected, "the preview over black")
        return f"{PREVIEW_WIDTH}x{PREVIEW_HEIGHT}, {ticks} ticks: every pixel as rendered"

    def refused_capture_or_memory_leave_black_not_garbage(self):
        answer = self.suite.prefix.run([self.suite.win(os.path.join(self.suite.bin, "test_back_buffer.exe"))])
        expected = ["capture-fails black", "no-screen black", "too-big refused", "picture copied"]
        check(answer.split() == " ".join(expected).split(), f"the back buffer says {answer!r}")


def main():
    options = suite_arguments().parse_args()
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
        suite.run_cases(runner, cases, options.only)
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
