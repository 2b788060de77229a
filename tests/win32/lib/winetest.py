"""A small harness for end-to-end tests of Windows programs under Wine on Xvfb.

It starts a private X server (on a display it picks itself), makes Wine
prefixes under a temporary directory (each made once and reused by every case
of a run), runs programs in them, sets registry values with `wine reg`, drives
input with xdotool and reads the screen back as pixels. Everything it starts
it also stops: the X server by its process id (and, should the harness itself
be killed, through the parent-death signal), Wine with `wineserver -k` for the
prefix. Only the Python standard library is used.

    with Session() as session:
        prefix = session.prefix("x86_64")
        saver = prefix.start([prefix.windows_path(scr), "/s"])
        shot = session.screenshot()

The X server is Xvfb with one screen, or, for several monitors, Xorg with the
dummy video driver and two RandR outputs in one of the LAYOUTS:

    with Session(layout="left") as session:
        for monitor in session.monitors: ...
"""

import ctypes
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

WINE_ARCH = {"i686": "win32", "x86_64": "win64"}

# What a crawler paints besides its tracks: its head, body and shadow pixels.
# The tracks' colours are not listed here: which colour every pixel must be
# is checked exactly where the saver and vermix are compared with
# vermix-render, whose pictures the golden renders fix. Here a crawler pixel
# is one where the screen differs from the picture the crawlers run over.
HEAD_WHITE, BODY_CREAM, UNDER_BROWN = (255, 255, 255), (255, 240, 192), (128, 64, 0)
CRAWLER_MARKS = ((HEAD_WHITE, "head white"), (BODY_CREAM, "body cream"), (UNDER_BROWN, "under brown"))


def check_crawlers(shot, background, least=100):
    """Fails unless at least `least` pixels differ from the picture the
    crawlers run over (background(x, y) -> (r, g, b)), with heads, bodies
    and shadows among them. Returns a one-line summary."""
    count, colours = 0, set()
    for x, y, colour in shot.pixels():
        if colour != background(x, y):
            count += 1
            colours.add(colour)
    check(count >= least, f"only {count} crawler pixels")
    for colour, name in CRAWLER_MARKS:
        check(colour in colours, f"no {name} pixel")
    return f"{count} crawler pixels"


def crawlers_shown(shot, background, least=100):
    """Whether check_crawlers would pass: to wait for crawlers to show."""
    try:
        check_crawlers(shot, background, least)
        return True
    except TestFailure:
        return False


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


# How long a test waits for what the programs do in a second or two on a
# quiet machine: a window covering a monitor, the saver ending on input,
# ticks going on. It is a bound for a test that must not fail by chance
# while other work keeps both cores busy, not a target: a passing test
# never waits it out, and says how long it did wait. What these latencies
# are for a user is measured by scripts/benchmarks/latency.sh.
PATIENCE = 30


def wait_until(predicate, timeout, interval=0.05):
    """Polls predicate until it is true or timeout seconds have passed."""
    return seconds_until(predicate, timeout, interval) is not None


def seconds_until(predicate, timeout=PATIENCE, interval=0.05):
    """Polls predicate until it is true; the seconds that took, or None
    once timeout seconds have passed without."""
    started = time.monotonic()
    deadline = started + timeout
    while True:
        if predicate():
            return time.monotonic() - started
        if time.monotonic() >= deadline:
            return None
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


def die_with_parent():
    """In a child before exec: the kernel sends it SIGTERM when the harness
    dies, even by SIGKILL (as a test driver's timeout does)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Monitor:
    """One monitor: its rectangle as Windows reports it (virtual-screen
    coordinates, the primary's top left at 0, 0) and where it lies on the X
    screen, which is what screenshots and xdotool use."""

    def __init__(self, left, top, width, height, primary, x_left, x_top):
        self.left, self.top, self.width, self.height = left, top, width, height
        self.right, self.bottom = left + width, top + height
        self.primary = primary
        self.x_left, self.x_top = x_left, x_top

    def rect(self):
        """(left, top, right, bottom) in Windows coordinates."""
        return self.left, self.top, self.right, self.bottom

    def to_x(self, x, y):
        """A point relative to the monitor's top left, on the X screen."""
        return self.x_left + x, self.x_top + y

    def centre(self):
        """The monitor's centre on the X screen."""
        return self.x_left + self.width // 2, self.x_top + self.height // 2

    def __repr__(self):
        return f"{'primary' if self.primary else 'monitor'} {self.rect()}"


class Layout:
    """Two or more RandR outputs of the dummy driver: (output, width, height,
    x, y) on the X screen, the primary first."""

    def __init__(self, outputs):
        self.outputs = outputs
        self.width = max(x + w for _, w, _, x, _ in outputs)
        self.height = max(y + h for _, _, h, _, y in outputs)
        _, _, _, px, py = outputs[0]
        self.monitors = [Monitor(x - px, y - py, w, h, i == 0, x, y) for i, (_, w, h, x, y) in enumerate(outputs)]


LAYOUTS = {
    # The second monitor right of the primary, then left of it (negative
    # Windows coordinates), then one of the same size, so that two monitors
    # that mirrored each other would show it.
    "right": Layout([("DUMMY0", 1024, 768, 0, 0), ("DUMMY1", 800, 600, 1024, 0)]),
    "left": Layout([("DUMMY0", 1024, 768, 800, 0), ("DUMMY1", 800, 600, 0, 0)]),
    "same-size": Layout([("DUMMY0", 1024, 768, 0, 0), ("DUMMY1", 1024, 768, 1024, 0)]),
}

XORG_CONFIG = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768"
        Virtual {width} {height}
    EndSubSection
EndSection
"""


def write_xauthority(path, display_number, cookie):
    """An authority file with one MIT-MAGIC-COOKIE-1 for the display on any
    host (family "wild"), in the format of Xau."""
    def counted(data):
        return len(data).to_bytes(2, "big") + data
    entry = (0xFFFF).to_bytes(2, "big") + counted(b"") + counted(str(display_number).encode())
    entry += counted(b"MIT-MAGIC-COOKIE-1") + counted(cookie)
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
        f.write(entry)


class XorgDummy:
    """Xorg with the dummy video driver, its outputs set up for a layout.

    It listens on its Unix socket only and lets in only clients with its
    cookie (env() gives them XAUTHORITY). The display number is the first one
    from FIRST_DISPLAY on that Xorg itself can lock: another server's lock,
    live or started at the same moment, makes it exit, and the next number is
    tried. Wine must start only after setup(): it reads the monitors once."""

    FIRST_DISPLAY = 150

    def __init__(self, layout, directory):
        self.layout = layout
        self.config = os.path.join(directory, "xorg.conf")
        self.authority = os.path.join(directory, "xauthority")
        self.log = os.path.join(directory, "xorg.log")
        with open(self.config, "w") as f:
            f.write(XORG_CONFIG.format(width=layout.width, height=layout.height))
        cookie = secrets.token_bytes(16)
        self.process = None
        for number in range(self.FIRST_DISPLAY, self.FIRST_DISPLAY + 100):
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            write_xauthority(self.authority, number, cookie)
            self.display = f":{number}"
            if self.start(number):
                break
        else:
            raise RuntimeError("Xorg found no free display")
        self.setup()

    def env(self):
        return {**os.environ, "DISPLAY": self.display, "XAUTHORITY": self.authority}

    def start(self, number):
        """True once Xorg accepts connections; False when the number was taken."""
        with open(self.log + ".out", "w") as out:
            self.process = subprocess.Popen(
                ["Xorg", self.display, "-config", self.config, "-auth", self.authority,
                 "-noreset", "-nolisten", "tcp", "-logfile", self.log],
                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)

        def answers():
            if self.process.poll() is not None:
                return True
            with socket.socket(socket.AF_UNIX) as connection:
                try:
                    connection.connect(f"/tmp/.X11-unix/X{number}")
                except OSError:
                    return False
            return subprocess.run(["xdpyinfo"], env=self.env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL).returncode == 0

        if not wait_until(answers, 30, interval=0.1):
            self.stop()
            raise RuntimeError(f"Xorg did not answer on {self.display}; see {self.log}")
        if self.process.poll() is None:
            return True
        with open(self.log + ".out") as out:
            said = out.read()
        if "already active" in said or "Server is already" in said:
            return False
        raise RuntimeError(f"Xorg ended on {self.display}: {said[-2000:]}")

    def xrandr(self, *args):
        return subprocess.run(["xrandr", *args], env=self.env(), capture_output=True, check=True).stdout.decode()

    def setup(self):
        """Modes for the other outputs, the framebuffer and every output's
        mode and place, then a full query: it makes the server probe its
        outputs again, and without it Wine saw only one monitor."""
        outputs = self.layout.outputs
        for output, width, height, _, _ in outputs[1:]:
            self.xrandr("--addmode", output, f"{width}x{height}")
        args = ["--fb", f"{self.layout.width}x{self.layout.height}"]
        for i, (output, width, height, x, y) in enumerate(outputs):
            args += ["--output", output, "--mode", f"{width}x{height}", "--pos", f"{x}x{y}"]
            if i == 0:
                args.append("--primary")
        self.xrandr(*args)
        listed = self.xrandr("--listmonitors")
        # " 0: +*DUMMY0 1024/271x768/203+0+0  DUMMY0": size in pixels/mm, place.
        found = set()
        for line in listed.splitlines()[1:]:
            match = re.search(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)$", line)
            if match:
                width, height, x, y = map(int, match.group(1, 2, 3, 4))
                found.add((match.group(5), width, height, x, y))
        check(found == set(outputs), f"xrandr lists other monitors than {outputs}:\n{listed}")

    def stop(self):
        if self.process is not None:
            stop_process(self.process)


class Xvfb:
    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=die_with_parent)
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

    def env(self):
        return {**os.environ, "DISPLAY": self.display}

    def stop(self):
        stop_process(self.process)


class WinePrefix:
    """A fresh Wine prefix of one architecture on the session's display."""

    def __init__(self, session, arch):
        self.session = session
        self.arch = arch
        self.path = os.path.join(session.root, f"prefix-{arch}")
        # What each program started here prints on stderr, a file each:
        # Wine says there when the program crashed, and where.
        self.logs = os.path.join(session.root, f"stderr-{arch}")
        os.makedirs(self.logs, exist_ok=True)
        self.env = session.x_env()
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": WINE_ARCH[arch],
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer dialogs while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        # Wine keeps the monitors it finds when its first process starts: no
        # server of this prefix may be left from before.
        self.kill()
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
        if "stderr" in kwargs:
            return subprocess.Popen(["wine", *args], env=env, **kwargs)
        name = f"{len(os.listdir(self.logs)):04d}.log"
        with open(os.path.join(self.logs, name), "wb") as log:
            log.write(f"{' '.join(args)}\n".encode())
            log.flush()
            return subprocess.Popen(["wine", *args], env=env, stderr=log, **kwargs)

    def crashes(self):
        """What Wine said of the programs start() ran here that crashed
        (itself or a process it started): the command and Wine's line."""
        said = []
        for name in sorted(os.listdir(self.logs)):
            with open(os.path.join(self.logs, name), encoding="utf-8", errors="replace") as f:
                command, *lines = f.read().splitlines() or [""]
            said += [f"{command}: {line.strip()}" for line in lines if "Unhandled" in line]
        return said

    def run(self, args, timeout=60, extra_env=None):
        """Runs a Windows console program to its end; returns its standard
        output. The output goes through a file: processes Wine starts on the
        side (services, devices) could hold a pipe open long after the
        program ended."""
        env = dict(self.env)
        env.update(extra_env or {})
        with tempfile.TemporaryFile(dir=self.session.root) as out:
            subprocess.run(["wine", *args], env=env, stdout=out, stderr=subprocess.DEVNULL, timeout=timeout)
            out.seek(0)
            return out.read().decode(errors="replace")

    def reg_add(self, key, name, kind, data):
        """Sets a value; name None sets the key's default value."""
        which = ["/ve"] if name is None else ["/v", name]
        subprocess.run(["wine", "reg", "add", key, *which, "/t", kind, "/d", str(data), "/f"],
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

    def system_folder(self):
        """Where this prefix's programs find the system folder
        (GetSystemDirectory), on this machine: a saver loads the DLLs it does
        not import only from there, so the tests' stand-ins for the system's
        own go there."""
        return self.unix_path(r"C:\windows\system32")

    def wait_idle(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Session:
    """One X server and a temporary directory; prefixes made on demand, once.

    Without a layout the server is Xvfb of width x height with one monitor;
    with one (a key of LAYOUTS) it is Xorg's dummy driver with its monitors,
    and the screen is the framebuffer that holds them all."""

    def __init__(self, width=1024, height=768, keep=False, layout=None):
        # A terminated run still stops its X server and wineservers.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
        self.keep = keep
        self.root = tempfile.mkdtemp(prefix="vermix-wine-")
        self.prefixes = {}
        self.last_screenshot = None
        try:
            if layout is None:
                self.width, self.height = width, height
                self.server = Xvfb(width, height)
                self.monitors = [Monitor(0, 0, width, height, True, 0, 0)]
            else:
                self.width, self.height = LAYOUTS[layout].width, LAYOUTS[layout].height
                self.server = XorgDummy(LAYOUTS[layout], self.root)
                self.monitors = LAYOUTS[layout].monitors
        except BaseException:
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        self.display = self.server.display

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for prefix in self.prefixes.values():
            prefix.kill()
        self.server.stop()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    def prefix(self, arch):
        if arch not in self.prefixes:
            self.prefixes[arch] = WinePrefix(self, arch)
        return self.prefixes[arch]

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def x_env(self):
        """The environment of an X client of this session's server."""
        return self.server.env()

    def xdotool(self, *args, check=True):
        """Runs xdotool; returns what it printed."""
        return subprocess.run(["xdotool", *map(str, args)], env=self.x_env(), check=check, capture_output=True,
                              text=True).stdout

    def screenshot(self):
        """The whole screen now; also kept as last_screenshot (saved on failure)."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.x_env(), capture_output=True, check=True).stdout
        check(len(data) == self.width * self.height * 3, f"screenshot of {len(data)} bytes")
        self.last_screenshot = Image(self.width, self.height, data)
        return self.last_screenshot

    def x_windows(self):
        """The top-level X windows as lines of `xwininfo -root -tree`. A
        window that goes while the tree is read makes xwininfo fail: it is
        read again."""
        for _ in range(50):
            done = subprocess.run(["xwininfo", "-root", "-tree"], env=self.x_env(), capture_output=True)
            if done.returncode == 0:
                return done.stdout.decode(errors="replace")
            time.sleep(0.05)
        raise TestFailure(f"xwininfo -root -tree failed: {done.stderr.decode(errors='replace').strip()}")


def processes_running(program, prefix=None):
    """Process ids of live processes whose command line starts with program,
    only those of one Wine prefix's path when given.

    `wine PROGRAM` runs PROGRAM under "start.exe /exec", which waits for it
    and passes its exit code on; the Windows process itself has the
    program's Windows path at the front of its command line. A path such as
    C:\\windows\\system32\\vermix2001.scr is the same in every prefix, and
    the tests run side by side: a test kills only its own prefix's."""
    found = []
    wanted = f"WINEPREFIX={prefix}".encode() if prefix else None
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
        if not cmdline.startswith(program) or state == "Z":
            continue
        if wanted:
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if wanted not in f.read().split(b"\0"):
                        continue
            except OSError:
                continue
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


def resident_kb(pid):
    """Resident memory of a process (VmRSS), in kB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for process {pid}")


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
            for prefix in getattr(self.session, "prefixes", {}).values():
                for line in prefix.crashes():
                    print(f"     Wine, {prefix.arch}: {line}", flush=True)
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
