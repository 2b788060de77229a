"""A small harness for end-to-end tests of Windows programs under Wine on Xvfb.

It starts a private Xvfb (on a display it picks itself), makes Wine prefixes
under a temporary directory (each made once and reused by every case of a
run), runs programs in them, sets registry values with `wine reg`, drives
input with xdotool and reads the screen back as pixels. Everything it starts
it also stops: Xvfb by its process id, Wine with `wineserver -k` for the
prefix. Only the Python standard library is used.

    with Session() as session:
        prefix = session.prefix("x86_64")
        saver = prefix.start([prefix.windows_path(scr), "/s"])
        shot = session.screenshot()
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WINE_ARCH = {"i686": "win32", "x86_64": "win64"}

# What a crawler paints: its head, body and shadow pixels, and the tracks in
# the flesh palette's colours.
HEAD_WHITE, BODY_CREAM, UNDER_BROWN = (255, 255, 255), (255, 240, 192), (128, 64, 0)


def flesh_palette():
    palette = [(j, 0, 0) for j in range(64)]
    palette += [(64 + 2 * j, 0, 0) for j in range(64)]
    palette += [(192 + j, j, j // 2) for j in range(64)]
    palette += [(255, 255 - 4 * j, 224 - 4 * j) for j in range(32)]
    palette += [(255, 128 + 2 * j, 96 + 3 * j) for j in range(32)]
    return palette


CRAWLER_COLOURS = set(flesh_palette()) | {HEAD_WHITE, BODY_CREAM, UNDER_BROWN}


def crawlers_over(shot, background):
    """Compares a screenshot with the picture the crawlers run over
    (background(x, y) -> (r, g, b)). Returns the number of pixels in crawler
    colours where the picture differs, the set of those colours, and the
    other differing pixels as (x, y, colour)."""
    count, colours, strange = 0, set(), []
    for x, y, colour in shot.pixels():
        if colour == background(x, y):
            continue
        if colour in CRAWLER_COLOURS:
            count += 1
            colours.add(colour)
        else:
            strange.append((x, y, colour))
    return count, colours, strange


def check_crawlers(shot, background, least=100):
    """Fails unless every pixel is the background or a crawler colour and
    there are at least `least` crawler pixels, heads, bodies and shadows
    among them. Returns a one-line summary."""
    count, colours, strange = crawlers_over(shot, background)
    check(not strange, f"pixels neither background nor crawler: {strange[:5]} ({len(strange)})")
    check(count >= least, f"only {count} crawler pixels")
    for colour, name in ((HEAD_WHITE, "head white"), (BODY_CREAM, "body cream"), (UNDER_BROWN, "under brown")):
        check(colour in colours, f"no {name} pixel")
    return f"{count} crawler pixels"


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it is true or timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        if predicate():
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(interval)


class Image:
    """An RGB screenshot: pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def pixels(self, left=0, top=0, width=None, height=None):
        """Yields (x, y, (r, g, b)) over a rectangle (the whole image by default)."""
        width = self.width - left if width is None else width
        height = self.height - top if height is None else height
        for y in range(top, top + height):
            row = (y * self.width + left) * 3
            for x in range(left, left + width):
                i = row + (x - left) * 3
                yield x, y, (self.data[i], self.data[i + 1], self.data[i + 2])

    def save_png(self, path):
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", path],
                       input=self.data, check=True)

    def crop(self, left, top, width, height):
        rows = [self.data[((top + y) * self.width + left) * 3:((top + y) * self.width + left + width) * 3]
                for y in range(height)]
        return Image(width, height, b"".join(rows))

    @staticmethod
    def read_png(path):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, check=True).stdout.split()
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        return Image(int(size[0]), int(size[1]), data)

    def differences(self, other):
        """The pixels where two images of one size differ: [(x, y, mine, theirs)]."""
        check(other.width == self.width and other.height == self.height,
              f"images of {self.width}x{self.height} and {other.width}x{other.height}")
        return [(x, y, colour, other.pixel(x, y)) for x, y, colour in self.pixels() if colour != other.pixel(x, y)]


class Xvfb:
    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class WinePrefix:
    """A fresh Wine prefix of one architecture on the session's display."""

    def __init__(self, session, arch):
        self.session = session
        self.arch = arch
        self.path = os.path.join(session.root, f"prefix-{arch}")
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": WINE_ARCH[arch],
            "DISPLAY": session.display,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer dialogs while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        self.wait_idle()
        # Without a window manager, Wine's "managed" windows keep the size
        # they were created with; unmanaged ones are sized as Windows would.
        self.reg_add(r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N")

    def windows_path(self, unix_path):
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def start(self, args, extra_env=None, **kwargs):
        """Starts a Windows program (args[0] a Windows path); returns the Popen."""
        env = dict(self.env)
        env.update(extra_env or {})
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        return subprocess.Popen(["wine", *args], env=env, **kwargs)

    def run(self, args, timeout=60, extra_env=None):
        """Runs a Windows console program to its end; returns its standard output."""
        env = dict(self.env)
        env.update(extra_env or {})
        done = subprocess.run(["wine", *args], env=env, capture_output=True, timeout=timeout)
        return done.stdout.decode(errors="replace")

    def reg_add(self, key, name, kind, data):
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"],
                       env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reg_delete(self, key, name=None):
        """Deletes a value (or the whole key); a missing one is not an error."""
        args = ["wine", "reg", "delete", key] + (["/v", name] if name else []) + ["/f"]
        subprocess.run(args, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def reg_query(self, key):
        done = subprocess.run(["wine", "reg", "query", key], env=self.env, capture_output=True)
        return done.returncode, done.stdout.decode(errors="replace")

    def reg_values(self, key, view=None):
        """The values right under a key as {name: (type, data)}, or None when
        the key is missing. In a 64-bit prefix, view 64 or 32 picks the
        registry view (`wine reg` alone may read the 32-bit one)."""
        args = ["wine", "reg", "query", key] + ([f"/reg:{view}"] if view else [])
        done = subprocess.run(args, env=self.env, capture_output=True)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.decode(errors="replace").splitlines():
            found = re.match(r"^    (.+?)    (REG_\w+)    ?(.*)$", line.rstrip("\r"))
            if found:
                name, kind, data = found.groups()
                values[name] = (kind, data.rstrip())
        return values

    def exit_code(self, args, timeout=120):
        """Runs a Windows program to its end; returns its exit code."""
        return subprocess.run(["wine", *args], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode

    def unix_path(self, windows_path):
        """Where a C: path of the prefix lies on this machine, whatever the
        case of its names (Windows paths ignore case, the file system not)."""
        drive, _, rest = windows_path.partition(":\\")
        check(drive.upper() == "C", f"not on drive C: {windows_path}")
        path = os.path.join(self.path, "drive_c")
        for name in filter(None, rest.split("\\")):
            entries = os.listdir(path) if os.path.isdir(path) else []
            path = os.path.join(path, next((e for e in entries if e.lower() == name.lower()), name))
        return path

    def wait_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Session:
    """One Xvfb and a temporary directory; prefixes made on demand, once."""

    def __init__(self, width=1024, height=768, keep=False):
        # A terminated run still stops its Xvfb and wineservers.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        self.width, self.height, self.keep = width, height, keep
        self.root = tempfile.mkdtemp(prefix="vermix-wine-")
        self.xvfb = Xvfb(width, height)
        self.display = self.xvfb.display
        self.prefixes = {}
        self.last_screenshot = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for prefix in self.prefixes.values():
            prefix.kill()
        self.xvfb.stop()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    def prefix(self, arch):
        if arch not in self.prefixes:
            self.prefixes[arch] = WinePrefix(self, arch)
        return self.prefixes[arch]

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env={**os.environ, "DISPLAY": self.display}, check=True)

    def screenshot(self):
        """The whole screen now; also kept as last_screenshot (saved on failure)."""
        data = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout
        check(len(data) == self.width * self.height * 3, f"screenshot of {len(data)} bytes")
        self.last_screenshot = Image(self.width, self.height, data)
        return self.last_screenshot

    def x_windows(self):
        """The top-level X windows as lines of `xwininfo -root -tree`."""
        return subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, check=True).stdout.decode(errors="replace")


def processes_running(program):
    """Process ids of live processes whose command line starts with program.

    `wine PROGRAM` runs PROGRAM under "start.exe /exec", which waits for it
    and passes its exit code on; the Windows process itself has the
    program's Windows path at the front of its command line."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open(f"/proc/{entry}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if cmdline.startswith(program) and state != "Z":
            found.append(int(entry))
    return found


def kill_processes(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def cpu_seconds(pid):
    """User plus system CPU time of a process, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return ticks / os.sysconf("SC_CLK_TCK")


class Runner:
    """Runs named cases, prints one line each (with what a case returns, if
    anything), remembers failures. With a
    session and a directory for artifacts, the last screenshot of a failed
    case is saved there as a PNG."""

    def __init__(self, title, session=None, artifacts=None):
        self.title = title
        self.session = session
        self.artifacts = artifacts
        self.failures = []

    def case(self, name, function, *args):
        started = time.monotonic()
        if self.session:
            self.session.last_screenshot = None
        try:
            note = function(*args)
        except Exception as error:  # a failing case must not stop the others
            self.failures.append(name)
            print(f"FAIL {self.title}: {name} ({time.monotonic() - started:.1f} s): {error}", flush=True)
            if self.session and self.session.last_screenshot and self.artifacts:
                os.makedirs(self.artifacts, exist_ok=True)
                path = os.path.join(self.artifacts, name.replace(" ", "_") + ".png")
                self.session.last_screenshot.save_png(path)
                print(f"     last screenshot: {path}", flush=True)
        else:
            detail = f": {note}" if note else ""
            print(f"ok   {self.title}: {name} ({time.monotonic() - started:.1f} s){detail}", flush=True)

    def exit_code(self):
        if self.failures:
            print(f"{len(self.failures)} failed: {', '.join(self.failures)}", flush=True)
            return 1
        return 0
