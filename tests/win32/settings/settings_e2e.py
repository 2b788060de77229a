#!/usr/bin/env python3
"""End to end, on Wine under Xvfb: the saver's settings dialog and about box,
the registry they read and write, who owns the dialog, the password change
through MPR.DLL, and that the saver then runs with the saved settings.

    settings_e2e.py --arch i686|x86_64 --bin DIR

DIR holds the cross-built vermix2001.scr, settings_probe.exe and
standins/MPR.DLL. The shared harness (../lib/winetest.py) gives one Xvfb
display and one fresh Wine prefix per run and takes both down at the end. The
probe (settings_probe.cpp) starts the saver and
reports what it finds; the registry is read and written with `wine reg`,
keys typed with xdotool, the screen read back with ImageMagick's import.
Prints one line per check; exits 1 when any failed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from winetest import Session  # noqa: E402

KEY = r"HKCU\Software\Quillmarsh\ScreenSavers\Vermix"
NAMES = ("Desktop", "Speed", "Sound")
DEFAULTS = "101 201 302"  # Desktop, Normal, Off
WAIT = 60  # seconds for any one Wine command


def dwords(desktop, speed, sound):
    return {"Desktop": ("REG_DWORD", desktop), "Speed": ("REG_DWORD", speed), "Sound": ("REG_DWORD", sound)}


class Run:
    """The shared harness's display and prefix, with the saver copied twice:
    alone, and with the stand-in password library next to it (which Wine
    prefers to its own only when told so)."""

    def __init__(self, session, arch, bindir):
        self.session = session
        self.prefix = session.prefix(arch)
        self.env = self.prefix.env
        self.tmp = session.path(f"settings-{arch}")
        self.failures = 0
        self.app = os.path.join(self.tmp, "app")
        self.app_mpr = os.path.join(self.tmp, "app-mpr")
        for d in (self.app, self.app_mpr):
            os.makedirs(d)
            shutil.copy(os.path.join(bindir, "vermix2001.scr"), d)
        shutil.copy(os.path.join(bindir, "standins", "MPR.DLL"), self.app_mpr)
        shutil.copy(os.path.join(bindir, "settings_probe.exe"), self.tmp)
        self.scr = self.windows_path(os.path.join(self.app, "vermix2001.scr"))
        self.scr_mpr = self.windows_path(os.path.join(self.app_mpr, "vermix2001.scr"))
        self.probe_exe = self.windows_path(os.path.join(self.tmp, "settings_probe.exe"))

    @staticmethod
    def windows_path(path):
        return "Z:" + path.replace("/", "\\")

    def wine(self, *args, env=None, check=True):
        """Runs a Wine command; returns its exit code and output. The output
        goes through a file: processes Wine starts on the side (services,
        devices) could hold a pipe open long after the command ended."""
        with tempfile.TemporaryFile(dir=self.tmp) as out:
            code = subprocess.run(["wine", *args], env=dict(self.env, **(env or {})), stdout=out,
                                  stderr=subprocess.DEVNULL, timeout=WAIT).returncode
            out.seek(0)
            text = out.read().decode("utf-8", "replace")
        if check and code != 0:
            raise RuntimeError(f"wine {' '.join(args)}: exit {code}\n{text}")
        return code, text

    def probe(self, *actions, env=None):
        """Runs the probe; returns {first word: rest of line} of what it printed
        (a repeated word keeps its last line) and the lines themselves."""
        _, out = self.wine(self.probe_exe, *actions, env=env, check=False)
        lines = [line.strip() for line in out.splitlines() if line.strip()]
        return {line.split(" ", 1)[0]: (line.split(" ", 1) + [""])[1] for line in lines}, lines

    def start_probe(self, *actions):
        """The probe in the background, for keys typed while it waits."""
        log = open(os.path.join(self.tmp, "probe.out"), "w")
        return subprocess.Popen(["wine", self.probe_exe, *actions], env=self.env, stdout=log, text=True)

    def wait_for_line(self, word, seconds=WAIT):
        path = os.path.join(self.tmp, "probe.out")
        end = time.time() + seconds
        while time.time() < end:
            with open(path) as f:
                if any(line.startswith(word) for line in f):
                    return True
            time.sleep(0.1)
        return False

    def probe_output(self):
        with open(os.path.join(self.tmp, "probe.out")) as f:
            lines = [line.strip() for line in f if line.strip()]
        return {line.split(" ", 1)[0]: (line.split(" ", 1) + [""])[1] for line in lines}, lines

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True, timeout=WAIT).stdout

    # ----------------------------------------------------------- registry

    def reg_clear(self):
        self.wine("reg", "delete", KEY, "/f", check=False)

    def reg_store(self, values):
        """values: {name: (type, data)}; None for no key at all."""
        self.reg_clear()
        if values is None:
            return
        for name, (kind, data) in values.items():
            self.wine("reg", "add", KEY, "/v", name, "/t", kind, "/d", str(data), "/f")

    def reg_read(self):
        """{name: (type, text)} of the key, or None when it does not exist."""
        code, out = self.wine("reg", "query", KEY, check=False)
        if code != 0:
            return None
        values = {}
        for line in out.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                values[fields[0]] = (fields[1], " ".join(fields[2:]))
        return values

    # -------------------------------------------------------------- checks

    def check(self, name, condition, detail=""):
        print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"), flush=True)
        if not condition:
            self.failures += 1
        return condition


def expect_dwords(desktop, speed, sound):
    return {n: ("REG_DWORD", f"0x{v}") for n, v in zip(NAMES, (desktop, speed, sound))}


# What the dialog shows for what is stored; Cancel then leaves it all alone.
OPEN_CASES = [
    ("no key", None, DEFAULTS),
    ("Desktop 1, Speed 1, Sound 0", dwords(1, 1, 0), "101 202 302"),
    ("Desktop 0, others missing", {"Desktop": ("REG_DWORD", 0)}, "102 201 302"),
    ("Speed 2, Sound 1", dwords(1, 2, 1), "101 201 301"),
    ("short binary and text values", {"Desktop": ("REG_BINARY", "00"), "Speed": ("REG_BINARY", "0100"),
                                      "Sound": ("REG_SZ", "1")}, "102 202 302"),
    ("8-byte values fail the query", {"Desktop": ("REG_BINARY", "0000000000000000"),
                                      "Speed": ("REG_BINARY", "0100000000000000"),
                                      "Sound": ("REG_BINARY", "0100000000000000")}, DEFAULTS),
]

# Radio clicks, then how the dialog is left; what the registry holds after.
# expected None: exactly as it was before.
CHANGE_CASES = [
    ("Cancel after changes", dwords(1, 1, 0), ["102", "201", "301"], "cancel", None),
    ("Esc after changes", None, ["102", "202", "301"], "esc", None),
    ("closed from outside after changes", dwords(0, 0, 1), ["101", "302"], "close", None),
    ("OK without changes, no key", None, [], "ok", expect_dwords(1, 0, 0)),
    ("OK without changes writes all three", {"Speed": ("REG_DWORD", 2), "Sound": ("REG_SZ", "1")}, [], "ok",
     expect_dwords(1, 0, 0)),
    ("OK after changes", None, ["102", "202", "301"], "ok", expect_dwords(0, 1, 1)),
    ("OK after changes back", dwords(0, 1, 1), ["101", "201", "302"], "ok", expect_dwords(1, 0, 0)),
]

# Probe actions before the start, the saver's arguments, the expected owner.
OWNER_CASES = [
    ("/c: the foreground window", ["window"], "/c", "self"),
    ("/c HANDLE: that window", ["window", "other"], "/c %W", "self"),
    ("no argument: no owner", ["window"], "", "none"),
    ("/x: no owner", ["window"], "/x", "none"),
]


def test_open(run):
    for name, stored, checked in OPEN_CASES:
        run.reg_store(stored)
        before = run.reg_read()
        found, lines = run.probe("window", "start", f"{run.scr} /c", "dialog", "click", "2", "wait-exit")
        run.check(f"open, {name}: checked {checked}", found.get("checked") == checked, lines)
        run.check(f"open, {name}: Cancel leaves the registry", run.reg_read() == before, run.reg_read())


def leave_with_escape(run, clicks):
    flag = os.path.join(run.tmp, "typed")
    probe = run.start_probe("window", "start", f"{run.scr} /c", "dialog",
                            *[a for c in clicks for a in ("click", c)], "checked",
                            "hold", run.windows_path(flag), "wait-exit")
    try:
        if run.wait_for_line("holding"):
            dialog = run.xdotool("search", "--name", "^Vermix2001$").split()
            if dialog:
                run.xdotool("windowfocus", "--sync", dialog[0], "key", "Escape")
        open(flag, "w").close()
        probe.wait(timeout=WAIT)
    finally:
        if probe.poll() is None:
            probe.kill()
    return run.probe_output()


def test_change(run):
    for name, stored, clicks, leave, expected in CHANGE_CASES:
        run.reg_store(stored)
        before = run.reg_read()
        if leave == "esc":
            found, lines = leave_with_escape(run, clicks)
        else:
            last = {"ok": ["click", "1"], "cancel": ["click", "2"], "close": ["close"]}[leave]
            found, lines = run.probe("window", "start", f"{run.scr} /c", "dialog",
                                     *[a for c in clicks for a in ("click", c)], "checked", *last, "wait-exit")
        after = run.reg_read()
        want = before if expected is None else expected
        run.check(f"{name}: dialog ended", found.get("exit") == "0", lines)
        run.check(f"{name}: owner has its input back", found.get("window-enabled") == "1", lines)
        run.check(f"{name}: registry {want}", after == want, after)


def test_owner(run):
    for name, before_start, args, owner in OWNER_CASES:
        found, lines = run.probe(*before_start, "start", f"{run.scr} {args}".strip(), "dialog", "click", "2",
                                 "wait-exit")
        if "other" in before_start:
            run.check(f"owner, {name}: another window is the foreground", found.get("foreground") == "other", lines)
        run.check(f"owner, {name}", found.get("owner") == owner, lines)
        if owner != "none":
            run.check(f"owner, {name}: disabled while the dialog is up", found.get("enabled-owner") == "0", lines)
        run.check(f"owner, {name}: enabled again afterwards", found.get("window-enabled") == "1", lines)


# How the about box is closed; the settings dialog stays up and usable.
ABOUT_CLOSERS = [
    ("its OK", ["about-click", "1"]),
    ("WM_CLOSE", ["about-close"]),
    ("the system menu's Close", ["about-sysclose"]),
]


def test_about(run):
    for name, closer in ABOUT_CLOSERS:
        found, lines = run.probe("window", "start", f"{run.scr} /c", "dialog", "press", "991", "about", *closer,
                                 "click", "2", "wait-exit")
        want = ["foreground self", "owner self", "enabled-owner 0", "checked " + DEFAULTS,
                "about-owner settings", "settings-enabled 0",
                "about-open 0", "settings-open 1", "settings-enabled 1", "exit 0", "window-enabled 1"]
        run.check(f"about over the settings dialog, closed by {name}", lines[1:] == want, lines)

    # ">>" opens the page with whatever the user's browser is: here a
    # recorder registered for https. The about box stays open.
    urls = os.path.join(run.tmp, "urls.txt")
    run.wine("reg", "add", r"HKCR\https\shell\open\command", "/ve", "/d",
             f'"{run.probe_exe}" record {run.windows_path(urls)} "%1"', "/f")
    found, lines = run.probe("window", "start", f"{run.scr} /c", "dialog", "press", "991", "about",
                             "about-press", "3", "sleep", "1000", "status", "about-click", "1", "click", "2",
                             "wait-exit")
    run.check("about: '>>' leaves the about box open", "about-open 1" in lines, lines)
    end = time.time() + 20
    while not os.path.exists(urls) and time.time() < end:
        time.sleep(0.2)
    page = open(urls).read().strip() if os.path.exists(urls) else ""
    run.check("about: '>>' opens our web page", page.startswith("https://") and " " not in page, page)


def test_refused_save(run):
    # A volatile parent: the registry refuses to create the settings key, a
    # lasting one, under it, as it refuses a user without write access. OK
    # must say so and keep the dialog open rather than close as if saved.
    parent = r"HKCU\Software\Quillmarsh"
    run.wine("reg", "delete", parent, "/f", check=False)
    try:
        found, lines = run.probe("volatile-key", r"Software\Quillmarsh", "window", "start", f"{run.scr} /c",
                                 "dialog", "click", "102", "click", "202", "press", "1", "message", "checked",
                                 "click", "2", "wait-exit")
        message = found.get("message", "")
        run.check("OK refused by the registry: a message box says the settings were not saved",
                  "could not be saved" in message and "Vermix" in message, lines)
        run.check("OK refused by the registry: the dialog stays open with the choice made",
                  found.get("settings-open") == "1" and found.get("checked") == "102 202 302", lines)
        run.check("OK refused by the registry: Cancel then ends it", found.get("exit") == "0", lines)
        run.check("OK refused by the registry: no settings key", run.reg_read() is None, run.reg_read())
    finally:
        run.wine("reg", "delete", parent, "/f", check=False)


def mpr_env(run, log, mode):
    return {"VERMIX_MPR_LOG": run.windows_path(log), "WINEDLLOVERRIDES": f"mscoree,mshtml=;mpr={mode}"}


def test_change_password(run):
    # The saver's directory, its arguments, how Wine may load MPR.DLL (n:
    # only the stand-in, d: none at all), and what the stand-in records;
    # {W} is the probe's window.
    cases = [
        ("stand-in, /a HANDLE", run.scr_mpr, "/a %W", "n", ["load", 'PwdChangePasswordA "SCRSAVE" {W} 0 0', "free"]),
        ("stand-in, /a without handle", run.scr_mpr, "/a", "n", ["load", 'PwdChangePasswordA "SCRSAVE" 0 0 0', "free"]),
        ("stand-in, not loaded by /c", run.scr_mpr, "/c", "n", []),
        ("no MPR.DLL: nothing happens", run.scr, "/a %W", "d", []),
    ]
    for name, scr, args, mode, want in cases:
        log = os.path.join(run.tmp, "mpr.log")
        if os.path.exists(log):
            os.remove(log)
        tail = ["dialog", "click", "2"] if args == "/c" else []
        found, lines = run.probe("window", "start", f"{scr} {args}", *tail, "wait-exit", env=mpr_env(run, log, mode))
        run.check(f"password change, {name}: process ends", found.get("exit") == "0", lines)
        recorded = open(log).read().split("\n")[:-1] if os.path.exists(log) else []
        want = [line.replace("{W}", found.get("window", "?")) for line in want]
        run.check(f"password change, {name}: {want}", recorded == want, recorded)


def screen_fractions(image):
    """Fractions of black and of white pixels in a screenshot."""
    data = image.data
    pixels = len(data) // 3
    black = white = 0
    for i in range(0, pixels * 3, 3):
        r, g, b = data[i], data[i + 1], data[i + 2]
        if r < 24 and g < 24 and b < 24:
            black += 1
        elif r > 232 and g > 232 and b > 232:
            white += 1
    return black / pixels, white / pixels


def saver_screen(run, radio):
    """Chooses `radio` (101 Desktop, 102 Black) in the dialog, then starts the
    saver over a white screen and returns the screen's black and white
    fractions while it runs, and the probe's findings."""
    run.probe("window", "start", f"{run.scr} /c", "dialog", "click", radio, "click", "1", "wait-exit")
    flag = os.path.join(run.tmp, "shot-taken")
    if os.path.exists(flag):
        os.remove(flag)
    fractions = (0.0, 0.0)
    probe = run.start_probe("backdrop", "start", f"{run.scr} /s", "sleep", "2500", "hold", run.windows_path(flag),
                            "wait-exit")
    try:
        if run.wait_for_line("holding"):
            fractions = screen_fractions(run.session.screenshot())
            # A mouse move of more than a few pixels ends the saver.
            run.xdotool("mousemove", "100", "100")
            time.sleep(0.3)
            run.xdotool("mousemove", "400", "400")
        open(flag, "w").close()
        probe.wait(timeout=WAIT)
    finally:
        if probe.poll() is None:
            probe.kill()
    found, lines = run.probe_output()
    return fractions, found, lines


def test_saved_settings_drive_the_saver(run):
    (black, white), found, lines = saver_screen(run, "102")
    run.check("Black chosen: the registry says Desktop 0", run.reg_read().get("Desktop") == ("REG_DWORD", "0x0"))
    run.check(f"Black chosen: /s shows black (black {black:.2f}, white {white:.2f})", black > 0.8 and white < 0.05)
    run.check("Black chosen: the saver was running at the screenshot", found.get("running") == "1", lines)
    run.check("Black chosen: the saver ends on a mouse move", found.get("exit") == "0", lines)
    (black, white), found, lines = saver_screen(run, "101")
    run.check(f"Desktop chosen: /s shows the desktop (black {black:.2f}, white {white:.2f})", white > 0.8)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    options = parser.parse_args()
    with Session() as session:
        run = Run(session, options.arch, options.bin)
        for test in (test_open, test_change, test_refused_save, test_owner, test_about, test_change_password,
                     test_saved_settings_drive_the_saver):
            test(run)
    print(f"{run.failures} failed" if run.failures else "all passed")
    return 1 if run.failures else 0


if __name__ == "__main__":
    sys.exit(main())
