#!/usr/bin/env python3
"""The web page in Chromium, used as a visitor uses it.

Usage: web_page_test.py --site DIR --render VERMIX_RENDER --artifacts DIR
                        [--screenshot PNG]

Opened from disk: it runs the saver at once over its picture, asks for
nothing from another site and ticks at the saver's period; a hidden tab does
nothing. Full screen ends as the saver does (a key, a button, a touch, a
move of 5 pixels, but never the first move). The settings survive a reload
through the saver's own rules for stored values. A bad address shows one
message. Less motion starts still. Sound starts only after a click, plays
what the module asks for, and its data is fetched only then. A picture of
one's own (chosen or dropped) and a frame of one's screen become the
desktop. The downloads are
listed when the site is built with release files. With --screenshot, a
picture of the page is kept there.
"""

import hashlib
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from sitetest import CANVAS, ROOT, SiteSuite, check, run_cases, suite_arguments, wait_until  # noqa: E402

# A stand-in for the browser's screen picker, which a headless browser has
# not got: it hands over a stream of a canvas filled with one colour, through
# the real getDisplayMedia call, and notes whether the page stopped it.
SCREEN_STAND_IN = """
navigator.mediaDevices.getDisplayMedia = async () => {
  const source = document.createElement('canvas');
  source.width = 640; source.height = 400;
  const draw = source.getContext('2d');
  draw.fillStyle = '#2a7f3c'; draw.fillRect(0, 0, 640, 400);
  const stream = source.captureStream(30);
  const repaint = setInterval(() => draw.fillRect(0, 0, 640, 400), 30);
  window.standInTracks = stream.getVideoTracks();
  window.standInTracks[0].addEventListener('ended', () => clearInterval(repaint));
  return stream;
};
"""


class PageSuite:
    def __init__(self, suite, args):
        self.suite = suite
        self.args = args

    @property
    def page(self):
        return self.suite.page

    def ticks(self):
        return int(self.suite.data("ticks") or 0)

    def kind(self):
        return self.suite.data("kind")

    def running_page(self, query="", **view):
        self.suite.open(query, **view)
        self.suite.wait_state("running")
        return self.page

    # --- cases ----------------------------------------------------------

    def opens_on_the_saver_with_nothing_from_another_site(self):
        self.running_page()
        self.page.wait_for(f"+{CANVAS}.dataset.ticks > 5", 10, "ticks")
        field = self.suite.data("field")
        box = self.page.evaluate("document.getElementById('stage').clientWidth")
        check(field == f"{box}x{box * 3 // 4}", f"a {field} field in a box {box} pixels wide")
        requests = self.suite.requests()
        foreign = [u for u in requests if not (u.startswith("file://") or u.startswith("data:"))]
        check(not foreign, f"requests to other places: {foreign}")
        check(not any(u.endswith("sounds.js") for u in requests), "the sounds were fetched with Sound off")
        errors = [e["exceptionDetails"].get("exception", {}).get("description")
                  for e in self.suite.browser.events("Runtime.exceptionThrown", self.page.session)]
        errors += [" ".join(str(a.get("value", "")) for a in e["args"])
                   for e in self.suite.browser.events("Runtime.consoleAPICalled", self.page.session)
                   if e["type"] in ("error", "warning")]
        check(not errors, f"errors on the console: {errors}")
        # The module carries Emscripten's run time: its licence goes with it.
        with open(os.path.join(self.suite.site, "LICENSE.txt"), encoding="utf-8") as f:
            licence = f.read()
        check("MIT License" in licence and "The Emscripten Authors" in licence,
              "LICENSE.txt lacks the project's licence or the notice of Emscripten's run time")
        return f"{field}, {len(requests)} requests, all from disk or inline"

    def ticks_follow_the_clock(self):
        self.running_page()
        first, started = self.ticks(), time.monotonic()
        time.sleep(2)
        last, elapsed = self.ticks(), time.monotonic() - started
        # Never faster than the clock allows, whatever the frame rate; slower
        # only when the machine is busy, which is reported, not failed.
        most = elapsed * 1000 / 40 + 3
        check(last - first <= most, f"{last - first} ticks in {elapsed:.2f} s: more than one per 40 ms")
        check(last > first, "no tick in 2 s")
        return f"{(last - first) / elapsed:.1f} ticks a second (the saver's period gives 25)"

    def a_hidden_tab_does_no_work(self):
        self.running_page()
        other = self.suite.browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        try:
            self.page.wait_for("document.visibilityState === 'hidden'", 5, "the page hidden behind another tab")
            time.sleep(0.3)
            hidden = self.ticks()
            time.sleep(1.5)
            check(self.ticks() == hidden, f"{self.ticks() - hidden} ticks while hidden")
        finally:
            self.suite.browser.send("Target.closeTarget", {"targetId": other})
        self.suite.browser.send("Target.activateTarget", {"targetId": self.page.target})
        self.page.wait_for("document.visibilityState === 'visible'", 5, "the page visible again")
        check(wait_until(lambda: self.ticks() > hidden + 2, 5), "no ticks once visible again")
        return "no tick in 1.5 s hidden; ticking again when shown"

    # The pointer rule speaks of the screen: where the pointer was pressed,
    # then where it moves. The page reports both as the events saw them.
    POINTER_LOG = ("window.pointerLog = []; for (const t of ['pointerdown', 'pointermove'])"
                   " document.addEventListener(t, e => pointerLog.push([e.clientX, e.clientY, e.screenX, e.screenY]),"
                   " true); 1")

    def enter_full_screen(self):
        """Clicks Full screen; returns the press's place on the screen."""
        self.page.evaluate(self.POINTER_LOG)
        self.page.click_element("#full-screen")
        self.page.wait_for(f"{CANVAS}.dataset.kind === 'full' && {CANVAS}.dataset.state === 'running'", 10,
                           "the saver over the whole screen")
        return self.page.evaluate("pointerLog.at(-1).slice(2)")

    def move_on_screen(self, x, y, offset):
        self.page.mouse_move(x - offset[0], y - offset[1])

    def full_screen_ends_as_the_saver_does(self):
        self.running_page()
        page_field = self.suite.data("field")
        enders = {
            "a key": lambda x, y, o: self.page.key(),
            "a button": lambda x, y, o: self.page.click(100, 100),
            "a touch": lambda x, y, o: self.page.send("Input.dispatchTouchEvent", {
                "type": "touchStart", "touchPoints": [{"x": 100, "y": 100}]}),
            "a move of 5 pixels": lambda x, y, o: self.move_on_screen(x + 5, y, o),
            "a move of 5 pixels up": lambda x, y, o: self.move_on_screen(x - 2, y - 5, o),
        }
        for what, end in enders.items():
            x, y = self.enter_full_screen()
            size = self.page.evaluate("[Math.round(innerWidth * devicePixelRatio),"
                                      " Math.round(innerHeight * devicePixelRatio)]")
            check(self.suite.data("field") == f"{size[0]}x{size[1]}",
                  f"full screen shows a {self.suite.data('field')} field on a {size} window")
            check(self.page.evaluate("!!document.fullscreenElement"), "not in the browser's full screen")
            # The first move is ignored however far it goes (it also tells
            # where the page now lies on the screen); then anything within 4
            # pixels of the press is jitter.
            self.page.mouse_move(400, 300)
            client_x, client_y, screen_x, screen_y = self.page.evaluate("pointerLog.at(-1)")
            offset = (screen_x - client_x, screen_y - client_y)
            self.move_on_screen(x + 4, y - 4, offset)
            self.move_on_screen(x - 4, y + 4, offset)
            time.sleep(0.3)
            check(self.kind() == "full", f"the first move or a 4-pixel one ended full screen (before {what})")
            end(x, y, offset)
            self.page.wait_for(f"{CANVAS}.dataset.kind === 'page' && {CANVAS}.dataset.state === 'running'", 10,
                               f"back on the page after {what}")
            check(not self.page.evaluate("!!document.fullscreenElement"), f"still full screen after {what}")
            check(self.suite.data("field") == page_field, "the page's saver back at its size")
        return f"ended by {', '.join(enders)}; not by the first move nor by 4 pixels"

    def show_mode_fills_the_window_and_ignores_input(self):
        self.running_page("?show", width=900, height=500)
        check(self.suite.data("field") == "900x500", f"a {self.suite.data('field')} field in a 900x500 window")
        shown = self.page.evaluate("[...document.querySelectorAll('h1, #options, #about, #full-screen')]"
                                   ".filter(e => e.offsetParent !== null).length")
        check(shown == 0, f"{shown} parts of the page shown beside the saver")
        self.page.key()
        self.page.click(450, 250)
        self.page.mouse_move(10, 10)
        self.page.mouse_move(800, 400)
        ticks = self.ticks()
        check(wait_until(lambda: self.ticks() > ticks + 2, 5) and self.suite.data("state") == "running",
              "input stopped the saver in show mode")
        # The host makes its window larger: a colony for the new size.
        self.page.send("Emulation.setDeviceMetricsOverride",
                       {"width": 1000, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        self.page.wait_for(f"{CANVAS}.dataset.field === '1000x600' && {CANVAS}.dataset.state === 'running'", 10,
                           "a 1000x600 field once the window is that size")
        return "the whole window, nothing else; a key, a click and moves change nothing; a resize starts anew"

    def settings_survive_a_reload(self):
        self.running_page()
        try:
            return self.settings_kept()
        finally:
            self.page.evaluate("localStorage.clear()")

    def settings_kept(self):
        self.page.click_element("input[name=background][value=black]")
        self.page.click_element("input[name=speed][value=turbo]")
        self.suite.wait_state("running")
        stored = self.page.evaluate("Object.fromEntries(Object.keys(localStorage).map(k => [k, localStorage[k]]))")
        key = "Software\\Quillmarsh\\ScreenSavers\\Vermix\\"
        check(stored == {key + "Desktop": "0", key + "Speed": "1", key + "Sound": "0"}, f"stored: {stored}")
        self.page.reload()
        self.suite.wait_state("running")
        shown = self.page.evaluate("[...document.querySelectorAll('#options input:checked')].map(e => e.value)")
        check(shown == ["black", "turbo", "off"], f"after a reload the dialog shows {shown}")
        corner = self.suite.canvas_image().pixel(0, 0)
        check(corner == (0, 0, 0), f"the field's corner is {corner}, not black")
        # What the registry's rules make of odd values: only 1 is on.
        self.page.evaluate(f"localStorage.setItem({json.dumps(key + 'Speed')}, '2'),"
                           f" localStorage.setItem({json.dumps(key + 'Desktop')}, 'yes')")
        self.page.reload()
        self.suite.wait_state("running")
        shown = self.page.evaluate("[...document.querySelectorAll('#options input:checked')].map(e => e.value)")
        check(shown == ["desktop", "normal", "off"], f"Speed 2 and Desktop 'yes' read as {shown}")
        return "Black and Turbo kept; a stored 2 reads as Normal, an unreadable value as the default"

    def a_bad_address_shows_one_message(self):
        cases = {
            "?size=0x0": "malformed size '0x0': W and H must be whole numbers from 1 to 16384",
            "?seed=abc": "seed out of range 'abc': milliseconds of the day, 0 to 86399999",
            "?ticks=-1": "malformed ticks '-1': a whole number from 0 to 2147483647",
            "?seed=1&size=640x480": "the page's picture is 1024x768, expected 640x480: a seeded run takes its "
                                    "picture as it is (add black, or a picture of that size)",
            "?picture=missing.png": "picture 'missing.png' could not be loaded (a page opened from disk may not "
                                    "read other files: serve the folder, or choose the picture below)",
            # More than a browser gives a page's module: said, not a crash.
            "?seed=1&size=16384x16384&black": "not enough memory for a field of 16384x16384",
        }
        for query, text in cases.items():
            self.suite.open(query)
            self.suite.wait_state("error")
            alerts = self.suite.visible_alerts()
            check(alerts == [text], f"{query}: the page shows {alerts}")
        served = self.suite.serve()
        self.suite.open("?seed=1&picture=nowhere.png", site=served)
        self.suite.wait_state("error")
        alerts = self.suite.visible_alerts()
        check(alerts == ["picture 'nowhere.png' could not be loaded"], f"a missing picture served: {alerts}")
        return f"{len(cases) + 1} addresses, one message each"

    def less_motion_starts_still(self):
        self.suite.open()
        self.page.send("Emulation.setEmulatedMedia", {"features": [{"name": "prefers-reduced-motion",
                                                                   "value": "reduce"}]})
        self.page.reload()
        self.suite.wait_state("paused")
        time.sleep(0.5)
        check(self.ticks() == 0, f"{self.ticks()} ticks before Play")
        check(self.page.evaluate("!document.getElementById('play').hidden"), "no Play button")
        self.page.click_element("#play")
        self.suite.wait_state("running")
        check(wait_until(lambda: self.ticks() > 2, 5), "no tick after Play")
        self.page.click_element("#pause")
        self.suite.wait_state("paused")
        return "still until Play; Pause stops it again"

    def sound_after_a_click_as_the_module_says(self):
        ticks = 100
        self.suite.open(f"?seed=123456&size=200x150&ticks={ticks}&sound&black")
        self.suite.wait_state("running")
        check(self.suite.data("playing") in (None, "0"), "a sound before any click")
        check(not any(u.endswith("sounds.js") for u in self.suite.requests()), "sounds fetched before a click")
        self.page.click_element("h1")
        self.page.wait_for(f"+{CANVAS}.dataset.playing > 0 || {CANVAS}.dataset.state === 'stopped'", 10,
                           "a sound playing after the click")
        check(self.suite.data("playing") not in (None, "0"), "no sound played before the run ended")
        self.suite.wait_state("stopped")
        state = os.path.join(self.suite.scratch, "sound-state.json")
        subprocess.run([self.suite.render_program, "--size", "200x150", "--seed", "123456", "--ticks", str(ticks),
                        "--sound", "--out", os.path.join(self.suite.scratch, "sound.png"), "--state", state],
                       check=True)
        with open(state) as f:
            rendered = json.load(f)["sounds"]
        asked = [int(n) for n in self.suite.data("sounds").split()]
        check(asked == rendered, f"the page played {asked}, vermix-render started {rendered}")
        check(self.suite.data("playing") == "0", "a sound still playing once the run stopped")
        return f"sounds {' '.join(map(str, asked))}, as rendered; fetched after the click"

    def own_picture_and_screen_become_the_desktop(self):
        picture = os.path.join(self.suite.scratch, "blue.png")
        subprocess.run(["convert", "-size", "64x48", "xc:#336699", f"PNG24:{picture}"], check=True)
        self.running_page()
        node = self.page.send("DOM.getDocument")["root"]["nodeId"]
        node = self.page.send("DOM.querySelector", {"nodeId": node, "selector": "#picture-file"})["nodeId"]
        self.page.send("DOM.setFileInputFiles", {"nodeId": node, "files": [picture]})
        check(wait_until(lambda: self.suite.canvas_image().pixel(1, 1) == (0x33, 0x66, 0x99), 10),
              "the chosen picture is not the desktop")
        # A picture dropped on the saver, through the browser's drag and drop.
        dropped = os.path.join(self.suite.scratch, "red.png")
        subprocess.run(["convert", "-size", "64x48", "xc:#993366", f"PNG24:{dropped}"], check=True)
        x, y = self.page.evaluate("(r => [r.left + 50, r.top + 50])(document.getElementById('stage')"
                                  ".getBoundingClientRect())")
        for kind in ("dragEnter", "dragOver", "drop"):
            self.page.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": {
                "items": [], "files": [dropped], "dragOperationsMask": 1}})
        check(wait_until(lambda: self.suite.canvas_image().pixel(1, 1) == (0x99, 0x33, 0x66), 10),
              "the dropped picture is not the desktop")
        # The screen: one frame through the real getDisplayMedia path, from
        # a stand-in for the picker, and the capture stopped at once.
        self.suite.open()
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": SCREEN_STAND_IN})
        self.page.reload()
        self.suite.wait_state("running")
        self.page.click_element("#your-screen")
        check(wait_until(lambda: self.suite.canvas_image().pixel(1, 1) == (0x2a, 0x7f, 0x3c), 10),
              "the screen's frame is not the desktop")
        check(self.page.evaluate("window.standInTracks.every(t => t.readyState === 'ended')"),
              "the screen capture goes on after the frame was taken")
        return "a chosen, a dropped picture and a screen's frame, each over the whole field; the capture stopped"

    def downloads_listed_when_found(self):
        release = os.path.join(self.suite.scratch, "dist")
        os.makedirs(release)
        files = {"Vermix2001-9.9.9-setup.exe": b"setup", "vermix_9.9.9_arm64.deb": b"deb" * 1000}
        sums = ""
        for name, data in files.items():
            with open(os.path.join(release, name), "wb") as f:
                f.write(data)
            sums += f"{hashlib.sha256(data).hexdigest()}  {name}\n"
        with open(os.path.join(release, "SHA256SUMS"), "w") as f:
            f.write(sums)
        site = os.path.join(self.suite.scratch, "site-with-release")
        make_site = [sys.executable, os.path.join(ROOT, "src", "web", "make_site.py"), "--out", site,
                     "--source", os.path.join(ROOT, "src", "web", "site"),
                     "--module", os.path.join(self.suite.site, "vermix.js"),
                     "--picture", os.path.join(ROOT, "docs", "desktop-1024x768.png"),
                     "--sounds", os.path.join(ROOT, "assets", "sounds", "sounds.json"),
                     "--licence", os.path.join(ROOT, "LICENSE"),
                     "--icon", os.path.join(ROOT, "src", "win32", "resources", "vermix2001.ico"),
                     "--version", "9.9.9", "--release", release]
        subprocess.run(make_site, check=True)
        self.suite.open(site="file://" + os.path.join(site, "index.html"))
        links = self.page.evaluate("[...document.querySelectorAll('#download a')].map(a => a.getAttribute('href'))")
        check(links == [*files, "SHA256SUMS"], f"the downloads link {links}")
        for link in links:
            check(os.path.isfile(os.path.join(site, link)), f"{link} is not beside the page")
        text = self.page.evaluate("document.getElementById('download').textContent")
        check("Debian 12 (arm64)" in text and hashlib.sha256(b"setup").hexdigest() in text,
              "the table names neither the system nor the checksum")
        # A file that does not match its sum is refused, not published.
        with open(os.path.join(release, "vermix_9.9.9_arm64.deb"), "ab") as f:
            f.write(b"!")
        refused = subprocess.run(make_site, capture_output=True, text=True)
        check(refused.returncode != 0 and "does not match its line in SHA256SUMS" in refused.stderr,
              f"a damaged release file was published: {refused.stderr.strip()}")
        self.suite.open()
        text = self.page.evaluate("document.getElementById('download').textContent")
        check("scripts/package.sh" in text, "without release files the page does not say how to make them")
        return "each file linked beside the page with its checksum; a damaged one refused"

    def picture_of_the_page(self):
        # The saver in Turbo for six seconds, with the settings beside it.
        self.suite.open("?turbo", width=1280, height=960)
        self.suite.wait_state("running")
        self.page.wait_for(f"+{CANVAS}.dataset.ticks > 150", 30, "150 ticks")
        bottom = self.page.evaluate("(window.scrollTo(0, 0), document.querySelector('.actions')"
                                    ".getBoundingClientRect().bottom + 12)")
        os.makedirs(os.path.dirname(os.path.abspath(self.args.screenshot)), exist_ok=True)
        with open(self.args.screenshot, "wb") as f:
            f.write(self.page.screenshot({"x": 0, "y": 0, "width": 1280, "height": bottom}))
        return self.args.screenshot


def main():
    parser_args = suite_arguments(__doc__.split("\n")[0], extra=[("--screenshot", "where to keep a picture of the page")])
    suite = SiteSuite(parser_args)
    names = ["opens_on_the_saver_with_nothing_from_another_site", "ticks_follow_the_clock",
             "a_hidden_tab_does_no_work", "full_screen_ends_as_the_saver_does",
             "show_mode_fills_the_window_and_ignores_input", "settings_survive_a_reload",
             "a_bad_address_shows_one_message", "less_motion_starts_still", "sound_after_a_click_as_the_module_says",
             "own_picture_and_screen_become_the_desktop", "downloads_listed_when_found"]
    if parser_args.screenshot:
        names.append("picture_of_the_page")
    return run_cases("web page", suite, PageSuite(suite, parser_args), names)


if __name__ == "__main__":
    sys.exit(main())
