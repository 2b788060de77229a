#!/usr/bin/env python3
"""The web page's pixels in Chromium against vermix-render's.

Usage: web_pixels_test.py --site DIR --render VERMIX_RENDER --artifacts DIR

An address with a seed is a reproducible run: once its ticks are done the
canvas must hold exactly what vermix-render draws for the same values, at
two sizes, Normal and Turbo, over black and over a picture, from disk and
from a web server. In show mode the screen itself is read back: one canvas
pixel per screen pixel, nothing smoothed, no colour changed.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from sitetest import SAMPLE_PICTURE, Image, SiteSuite, check, run_cases, suite_arguments  # noqa: E402

SEED = 45296789  # 12:34:56.789


class PixelSuite:
    def __init__(self, suite):
        self.suite = suite

    def finished_canvas(self, query, **view):
        self.suite.open(query, **view)
        self.suite.wait_state("stopped", timeout=60)
        check(self.suite.visible_alerts() == [], f"an alert on the page: {self.suite.visible_alerts()}")
        return self.suite.canvas_image()

    def normal_over_the_page_picture(self):
        ticks = 60
        got = self.finished_canvas(f"?seed={SEED}&ticks={ticks}")
        self.suite.check_same_pixels(got, self.suite.rendered("normal-1024", 1024, 768, SEED, ticks,
                                                              background=SAMPLE_PICTURE), "Normal over the page's picture")
        return f"1024x768, {ticks} ticks: every pixel as rendered"

    def turbo_over_black(self):
        ticks = 60
        got = self.finished_canvas(f"?seed={SEED}&size=640x480&ticks={ticks}&turbo&black")
        self.suite.check_same_pixels(got, self.suite.rendered("turbo-black-640", 640, 480, SEED, ticks, "--turbo"),
                                     "Turbo over black")
        return f"640x480, {ticks} Turbo ticks: every pixel as rendered"

    def turbo_over_a_picture_from_a_web_server(self):
        ticks = 50
        picture = self.suite.picture("picture-320", 320, 240, 150, 180)
        site = self.suite.serve(picture)
        got = self.finished_canvas(f"?seed=7&ticks={ticks}&turbo&picture=picture-320.png", site=site)
        self.suite.check_same_pixels(got, self.suite.rendered("turbo-picture-320", 320, 240, 7, ticks, "--turbo",
                                                              background=picture), "Turbo over a picture")
        check(all(url.startswith(site) or url.startswith("data:") for url in self.suite.requests()),
              f"a request to another site: {self.suite.requests()}")
        return f"320x240 from the address's picture, {ticks} Turbo ticks: every pixel as rendered"

    def sound_draws_as_rendered(self):
        # The sound changes draw from the same random source: the picture
        # changes with them, and the page must follow the module's draws.
        ticks = 40
        got = self.finished_canvas(f"?seed=123456&size=200x150&ticks={ticks}&sound&black")
        self.suite.check_same_pixels(got, self.suite.rendered("sound-200", 200, 150, 123456, ticks, "--sound"),
                                     "Normal with sound over black")
        return f"200x150, {ticks} ticks with the sound draws: every pixel as rendered"

    def show_mode_puts_each_pixel_on_the_screen(self):
        ticks = 40
        self.finished_canvas(f"?show&seed={SEED}&size=800x600&ticks={ticks}&turbo&black", width=800, height=600)
        shot_path = os.path.join(self.suite.scratch, "show.png")
        with open(shot_path, "wb") as f:
            f.write(self.suite.page.screenshot())
        shot = Image.read_png(shot_path)
        self.suite.check_same_pixels(shot, self.suite.rendered("show-800", 800, 600, SEED, ticks, "--turbo"),
                                     "the screen in show mode")
        return f"800x600 window, {ticks} Turbo ticks: the screenshot is the render"

    def device_pixels_at_twice_the_density(self):
        # A live run fills its box in device pixels: twice as many as CSS
        # pixels on a screen of density 2, each shown as one screen pixel.
        self.suite.open("?ticks=3", width=1000, height=900, scale=2)
        self.suite.wait_state("stopped")
        sizes = self.suite.page.evaluate("(() => { const c = document.getElementById('saver');"
                                         " const s = document.getElementById('stage');"
                                         " return [c.width, c.height, c.getBoundingClientRect().width,"
                                         " s.clientWidth]; })()")
        width, height, shown, box = sizes
        check(width == round(box * 2) and height == round(box * 3 / 4 * 2),
              f"a {width}x{height} field in a box {box} CSS pixels wide at density 2")
        check(abs(shown * 2 - width) < 1, f"the canvas is shown {shown} CSS pixels wide for {width} pixels")
        return f"a box of {box} CSS pixels holds a {width}x{height} field"


def main():
    args = suite_arguments(__doc__.split("\n")[0])
    suite = SiteSuite(args)
    return run_cases("web pixels", suite, PixelSuite(suite),
                     ("normal_over_the_page_picture", "turbo_over_black", "turbo_over_a_picture_from_a_web_server",
                      "sound_draws_as_rendered", "show_mode_puts_each_pixel_on_the_screen",
                      "device_pixels_at_twice_the_density"))


if __name__ == "__main__":
    sys.exit(main())
