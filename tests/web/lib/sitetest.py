"""What the web tests share: the built site opened in Chromium, the canvas
read back as pixels, vermix-render's picture for the same values, and the
requests the page made.

The cases run through the Wine harness's Runner (one line per case) and
compare pixels with its Image; the browser comes from browser.py.
"""

import argparse
import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "win32", "lib"))
from browser import Browser, ProtocolError, check, wait_until  # noqa: E402,F401
from winetest import Image, Runner  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
SAMPLE_PICTURE = os.path.join(ROOT, "docs", "desktop-1024x768.png")

CANVAS = "document.getElementById('saver')"

# The canvas's pixels as RGB, base64: the ImageData's bytes without alpha.
READ_CANVAS = f"""(() => {{
  const c = {CANVAS};
  const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const parts = [];
  for (let start = 0; start < rgba.length; start += 4 * 8192) {{
    const end = Math.min(rgba.length, start + 4 * 8192);
    const rgb = new Array((end - start) / 4 * 3);
    for (let i = start, o = 0; i < end; i += 4) {{ rgb[o++] = rgba[i]; rgb[o++] = rgba[i + 1]; rgb[o++] = rgba[i + 2]; }}
    parts.push(String.fromCharCode.apply(null, rgb));
  }}
  return [c.width, c.height, btoa(parts.join(''))];
}})()"""


def suite_arguments(description, extra=()):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--site", required=True, help="the built site's folder")
    parser.add_argument("--render", required=True, help="vermix-render")
    parser.add_argument("--artifacts", required=True, help="where failed cases leave their pictures")
    for flag, help_text in extra:
        parser.add_argument(flag, help=help_text)
    return parser.parse_args()


def run_cases(title, suite, cases, names):
    """Runs the named methods of `cases`, one line each, then ends the
    suite's browser; returns the exit code."""
    runner = Runner(title)
    try:
        for name in names:
            runner.case(name.replace("_", " "), getattr(cases, name))
    finally:
        suite.close()
    return runner.exit_code()


class SiteSuite:
    def __init__(self, args, width=1280, height=1024):
        self.site = os.path.abspath(args.site)
        self.render_program = args.render
        self.artifacts = args.artifacts
        self.scratch = tempfile.mkdtemp(prefix="vermix-web-")
        # Opened from disk as a visitor would: no flag lets it read files.
        self.browser = Browser(width, height)
        self.page = None
        self.server = None

    def close(self):
        self.browser.close()
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def serve(self, *extra_files):
        """The site and these files, from a static web server of the test's
        own on a port of its own; returns the site's address."""
        if not self.server:
            folder = os.path.join(self.scratch, "served")
            shutil.copytree(self.site, folder)
            for path in extra_files:
                shutil.copy(path, folder)

            class Quiet(http.server.SimpleHTTPRequestHandler):
                def log_message(self, *args):
                    pass

            self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                          functools.partial(Quiet, directory=folder))
            threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_address[1]}/"

    def open(self, query="", width=1280, height=1024, scale=1, site=None):
        """A fresh tab on the page (from disk, or from `site`, an address),
        its viewport width x height CSS pixels."""
        if self.page:
            self.browser.send("Target.closeTarget", {"targetId": self.page.target})
        self.page = self.browser.new_page()
        self.page.send("Emulation.setDeviceMetricsOverride",
                       {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})
        self.page.goto((site or "file://" + os.path.join(self.site, "index.html")) + query)
        return self.page

    def data(self, key):
        """What the saver's canvas says of the run (its data-KEY attribute)."""
        return self.page.evaluate(f"{CANVAS}.dataset.{key}")

    def wait_state(self, *states, timeout=30):
        wanted = " || ".join(f"{CANVAS}.dataset.state === '{s}'" for s in states)
        self.page.wait_for(wanted, timeout, f"the saver {' or '.join(states)} (it is "
                                            f"{self.page.evaluate(CANVAS + '.dataset.state')})")

    def canvas_image(self):
        width, height, data = self.page.evaluate(READ_CANVAS)
        return Image(width, height, base64.b64decode(data))

    def rendered(self, name, width, height, seed, ticks, *options, background=None):
        """vermix-render's picture for these values."""
        out = os.path.join(self.scratch, name + ".png")
        command = [self.render_program, "--size", f"{width}x{height}", "--seed", str(seed), "--ticks", str(ticks),
                   "--out", out, *options]
        if background:
            command += ["--background", background]
        subprocess.run(command, check=True)
        return Image.read_png(out)

    def check_same_pixels(self, got, want, what):
        check((got.width, got.height) == (want.width, want.height),
              f"{what}: the page shows {got.width}x{got.height}, vermix-render drew {want.width}x{want.height}")
        if got.data == want.data:
            return
        differences = got.differences(want)
        os.makedirs(self.artifacts, exist_ok=True)
        stem = os.path.join(self.artifacts, what.replace(" ", "_").replace(",", ""))
        got.save_png(stem + "-page.png")
        want.save_png(stem + "-render.png")
        x, y, mine, theirs = differences[0]
        check(False, f"{what}: {len(differences)} pixels differ from vermix-render's, the first at ({x}, {y}): "
                     f"{mine} on the page, {theirs} rendered (both kept in {self.artifacts})")

    def requests(self):
        """Every address the page asked for, in order."""
        return [e["request"]["url"] for e in self.browser.events("Network.requestWillBeSent", self.page.session)]

    def visible_alerts(self):
        """The texts of the alerts a visitor would see now."""
        return self.page.evaluate("[...document.querySelectorAll('[role=alert]')]"
                                  ".filter(e => !e.hidden && e.offsetParent !== null).map(e => e.textContent)")

    def picture(self, name, width, height, left, top):
        """A PNG of width x height cut from the sample desktop picture."""
        path = os.path.join(self.scratch, name + ".png")
        subprocess.run(["convert", SAMPLE_PICTURE, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                        f"PNG24:{path}"], check=True)
        return path
