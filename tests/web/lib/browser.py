"""Debian's Chromium, headless, driven through its DevTools protocol.

The protocol runs over a pipe (--remote-debugging-pipe: the browser reads
commands on its fd 3 and writes answers on its fd 4, each a JSON text ended
by a NUL), so no port is opened and tests running side by side cannot meet.
Each Browser has a fresh profile in its own folder and ends with the test.
"""

import base64
import ctypes
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# The end-to-end harness's checks and waits.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "win32", "lib"))
from winetest import check, wait_until  # noqa: E402

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

# Exact pixels in screenshots, no GPU, and nothing that calls out of this
# closed network.
FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu",
    "--force-color-profile=srgb", "--force-device-scale-factor=1", "--hide-scrollbars",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
    "--disable-default-apps", "--mute-audio", "--autoplay-policy=user-gesture-required",
]


class ProtocolError(RuntimeError):
    pass


class Browser:
    def __init__(self, width=1280, height=1024, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="vermix-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # Out of the way of fds 3 and 4, where the child puts them.
        high_read = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD_CLOEXEC, 10)
        high_write = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD_CLOEXEC, 10)

        def child():
            os.dup2(high_read, 3)
            os.dup2(high_write, 4)
            # Ends with the test, even when the test is killed.
            ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG

        self.log_path = os.path.join(self.profile, "chromium.log")
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                [CHROMIUM, *FLAGS, f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                 "--remote-debugging-pipe", *extra_flags, "about:blank"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, pass_fds=(3, 4),
                preexec_fn=child, start_new_session=True)
        for fd in (to_browser_read, from_browser_write, high_read, high_write):
            os.close(fd)
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._events = []
        self._arrived = threading.Condition(self._lock)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    # --- the pipe ----------------------------------------------------------

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._arrived:
                    self._answers[None] = "closed"
                    self._arrived.notify_all()
                return
            pending += chunk
            while b"\0" in pending:
                text, pending = pending.split(b"\0", 1)
                message = json.loads(text)
                with self._arrived:
                    if "id" in message:
                        self._answers[message["id"]] = message
                    else:
                        self._events.append(message)
                    self._arrived.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        """Runs one command and returns its result; raises ProtocolError on an error."""
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._arrived:
            while ident not in self._answers:
                if None in self._answers:
                    raise ProtocolError(f"the browser went away during {method} (see {self.log_path})")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise ProtocolError(f"no answer to {method} in {timeout} s")
                self._arrived.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise ProtocolError(f"{method}: {answer['error'].get('message')}")
        return answer.get("result", {})

    def events(self, method, session=None):
        """The events of this kind that arrived so far (kept)."""
        with self._lock:
            return [e["params"] for e in self._events
                    if e["method"] == method and (session is None or e.get("sessionId") == session)]

    def new_page(self, url="about:blank", width=None, height=None):
        target = self.send("Target.createTarget", {"url": "about:blank", **({"width": width, "height": height}
                                                                             if width else {})})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        for domain in ("Page", "Runtime", "Network"):
            page.send(f"{domain}.enable")
        if url != "about:blank":
            page.goto(url)
        return page

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("Browser.close", timeout=5)
            except (ProtocolError, OSError):
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Page:
    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, session=self.session, timeout=timeout)

    def goto(self, url, timeout=30):
        frame = self.send("Page.navigate", {"url": url})
        check("errorText" not in frame, f"{url}: {frame.get('errorText')}")
        self.wait_loaded(url, timeout)

    def wait_loaded(self, url, timeout):
        """Until the document at `url` (its address, without any #) has loaded."""
        wanted = url.split("#")[0]
        check(wait_until(lambda: self.evaluate("[location.href, document.readyState]") == [wanted, "complete"],
                         timeout, 0.05), f"{url} did not load in {timeout} s")

    def reload(self, timeout=30):
        url = self.evaluate("location.href")
        self.evaluate("window.beforeReload = true")
        self.send("Page.reload")
        check(wait_until(lambda: self.evaluate("window.beforeReload === undefined && document.readyState")
                         == "complete", timeout, 0.05), f"the page did not load again in {timeout} s")
        self.wait_loaded(url, timeout)

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when a promise)."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True, "userGesture": False}, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise ProtocolError(f"{expression[:80]}...: {details.get('exception', {}).get('description') or details}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout, what=None):
        """Waits until the expression is true; fails naming `what`."""
        check(wait_until(lambda: self.evaluate(expression), timeout, 0.1),
              f"{what or expression} within {timeout} s")

    def screenshot(self, clip=None):
        """The page's pixels now, a PNG's bytes."""
        params = {"format": "png"}
        if clip:
            params["clip"] = {**clip, "scale": 1}
            params["captureBeyondViewport"] = True
        return base64.b64decode(self.send("Page.captureScreenshot", params)["data"])

    # Input as the user gives it: through the browser's input pipeline,
    # so that the page sees trusted events.
    def key(self, key="a", code="KeyA", text="a"):
        self.send("Input.dispatchKeyEvent", {"type": "keyDown", "key": key, "code": code, "text": text})
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code})

    def mouse_move(self, x, y):
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def click_element(self, selector):
        """Clicks the middle of the element; returns where that was."""
        box = self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)}); if (!e) return null;"
                            " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        check(box is not None, f"no {selector} on the page")
        self.click(box[0], box[1])
        return box
