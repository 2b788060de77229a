#!/usr/bin/env python3
"""End to end, on Wine under Xvfb: the saver's settings dialog and about box,
the registry they read and write, who owns the dialog, the password change
through MPR.DLL, and that the saver then runs with the saved settings.

    settings_e2e.py --arch i686|x86_64 --bin DIR --web-address URL [--only NAME] [--keep]

DIR holds the cross-built vermix2001.scr, its test programs, settings_probe.exe
and standins/MPR.DLL. The shared harness gives the display, the prefix and the
stand-in desktop (../lib/winetest.py, ../lib/saverfixture.py). The probe
(settings_probe.cpp) starts the saver and reports what it finds; the registry
is read and written with `wine reg`, keys typed with xdotool, the screen read
back as pixels. Prints one line per case; exits 1 when any failed.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from saverfixture import BLACK, SETTINGS_KEY, SaverFixture, suite_arguments  # noqa: E402
from winetest import Runner, Session, check, wait_until  # noqa: E402

DEFAULTS = "101 201 302"  # Desktop, Normal, Off
WAIT = 120  # seconds for any one probe, whose every wait takes up to 30 s


def dwords(desktop, speed, sound):
    return {"Desktop": ("REG_DWORD", desktop), "Speed": ("REG_DWORD", speed), "Sound": ("REG_DWORD", sound)}


def expect_dwords(desktop, speed, sound):
    """The key as `wine reg query` shows it after the dialog wrote it."""
    return {name: ("REG_DWORD", f"0x{v}") for name, v in zip(("Desktop", "Speed", "Sound"), (desktop, speed, sound))}


def findings(text):
    """{first word: rest of line} of what the probe printed (a repeated word
    keeps its last line), and the lines themselves."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    return {line.split(" ", 1)[0]: (line.split(" ", 1) + [""])[1] for line in lines}, lines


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

# How the about box is closed; the settings dialog stays up and usable.
ABOUT_CLOSERS = [
    ("its OK", ["about-click", "1"]),
    ("WM_CLOSE", ["about-close"]),
    ("the system menu's Close", ["about-sysclose"]),
]


class SettingsSuite(SaverFixture):
    def __init__(self, session, arch, bin_dir):
        super().__init__(session, arch, bin_dir)
        shutil.copy(os.path.join(bin_dir, "settings_probe.exe"), self.bin)
        self.probe_exe = self.program("settings_probe.exe")
        self.probe_log = session.path(f"probe-{arch}.out")
        # The stand-in password library takes the place of Wine's own in the
        # system folder, where the saver loads it from; Wine prefers it to
        # its own only when told so.
        shutil.copy(os.path.join(bin_dir, "standins", "MPR.DLL"), os.path.join(self.prefix.system_folder(), "mpr.dll"))

    def cleanup(self):
        super().cleanup(self.probe_exe)

    # --- the probe and the registry -------------------------------------

    def probe(self, *actions, env=None):
        return findings(self.prefix.run([self.probe_exe, *actions], timeout=WAIT, extra_env=env))

    def start_probe(self, *actions):
        """The probe in the background, for keys typed while it waits."""
        with open(self.probe_log, "w") as log:
            process = self.prefix.start([self.probe_exe, *actions], stdout=log)
        self.started.append(process)
        return process

    def probe_said(self, word):
        with open(self.probe_log) as f:
            return any(line.startswith(word) for line in f)

    def probe_output(self):
        with open(self.probe_log) as f:
            return findings(f.read())

    def stored(self):
        return self.prefix.reg_values(SETTINGS_KEY)

    def store(self, values):
        """values: {name: (type, data)}; None for no key at all."""
        self.prefix.reg_delete(SETTINGS_KEY)
        for name, (kind, data) in (values or {}).items():
            self.prefix.reg_add(SETTINGS_KEY, name, kind, data)

    # --- cases ------------------------------------------------------------

    def dialog_shows_what_is_stored(self, stored, checked):
        self.store(stored)
        before = self.stored()
        found, lines = self.probe("window", "start", f"{self.scr} /c", "dialog", "click", "2", "wait-exit")
        check(found.get("checked") == checked, f"checked {found.get('checked')}, want {checked}: {lines}")
        check(self.stored() == before, f"Cancel changed the registry: {self.stored()}, was {before}")

    def leave_with_escape(self, clicks):
        flag = self.session.path("typed")
        if os.path.exists(flag):
            os.remove(flag)
        probe = self.start_probe("window", "start", f"{self.scr} /c", "dialog",
                                 *[a for c in clicks for a in ("click", c)], "checked",
                                 "hold", self.win(flag), "wait-exit")
        if wait_until(lambda: self.probe_said("holding"), WAIT, 0.1):
            dialog = self.session.xdotool("search", "--name", "^Vermix2001$", check=False).split()
            if dialog:
                self.session.xdotool("windowfocus", "--sync", dialog[0], "key", "Escape")
        open(flag, "w").close()
        probe.wait(timeout=WAIT)
        return self.probe_output()

    def dialog_writes_on_ok_only(self, stored, clicks, leave, expected):
        self.store(stored)
        before = self.stored()
        if leave == "esc":
            found, lines = self.leave_with_escape(clicks)
        else:
            last = {"ok": ["click", "1"], "cancel": ["click", "2"], "close": ["close"]}[leave]
            found, lines = self.probe("window", "start", f"{self.scr} /c", "dialog",
                                      *[a for c in clicks for a in ("click", c)], "checked", *last, "wait-exit")
        want = before if expected is None else expected
        check(found.get("exit") == "0", f"the dialog did not end: {lines}")
        check(found.get("window-enabled") == "1", f"its owner did not get its input back: {lines}")
        check(self.stored() == want, f"registry {self.stored()}, want {want}")

    def dialog_owner(self, before_start, args, owner):
        found, lines = self.probe(*before_start, "start", f"{self.scr} {args}".strip(), "dialog", "click", "2",
                                  "wait-exit")
        if "other" in before_start:
            check(found.get("foreground") == "other", f"another window is not the foreground: {lines}")
        check(found.get("owner") == owner, f"owner {found.get('owner')}, want {owner}: {lines}")
        if owner != "none":
            check(found.get("enabled-owner") == "0", f"the owner is not disabled while the dialog is up: {lines}")
        check(found.get("window-enabled") == "1", f"the owner is not enabled again afterwards: {lines}")

    def about_over_the_settings_dialog(self, closer):
        _, lines = self.probe("window", "start", f"{self.scr} /c", "dialog", "press", "991", "about", *closer,
                              "click", "2", "wait-exit")
        want = ["foreground self", "owner self", "enabled-owner 0", "checked " + DEFAULTS,
                "about-owner settings", "settings-enabled 0",
                "about-open 0", "settings-open 1", "settings-enabled 1", "exit 0", "window-enabled 1"]
        check(lines[1:] == want, f"{lines}")

    def about_opens_the_web_page(self):
        # ">>" opens the page with whatever the user's browser is: here the
        # probe, registered for https, records it. The about box stays open.
        urls = self.session.path("urls.txt")
        self.prefix.reg_add(r"HKCR\https\shell\open\command", None, "REG_SZ",
                            f'"{self.probe_exe}" record {self.win(urls)} "%1"')
        _, lines = self.probe("window", "start", f"{self.scr} /c", "dialog", "press", "991", "about",
                              "about-press", "3", "sleep", "1000", "status", "about-click", "1", "click", "2",
                              "wait-exit")
        check("about-open 1" in lines, f"'>>' closed the about box: {lines}")
        check(wait_until(lambda: os.path.exists(urls), WAIT), "'>>' opened nothing")
        page = open(urls).read().strip()
        # The maker's address is a build setting, handed in as it was configured.
        check(page == self.web_address, f"'>>' opened {page!r}, not {self.web_address!r}")
        return page

    def refused_save_keeps_the_dialog(self):
        # A volatile parent: the registry refuses to create the settings key, a
        # lasting one, under it, as it refuses a user without write access. OK
        # must say so and keep the dialog open rather than close as if saved.
        parent = r"HKCU\Software\Quillmarsh"
        self.prefix.reg_delete(parent)
        try:
            found, lines = self.probe("volatile-key", r"Software\Quillmarsh", "window", "start", f"{self.scr} /c",
                                      "dialog", "click", "102", "click", "202", "press", "1", "message", "checked",
                                      "click", "2", "wait-exit")
            message = found.get("message", "")
            check("could not be saved" in message and "Vermix" in message,
                  f"no message box says the settings were not saved: {lines}")
            check(found.get("settings-open") == "1" and found.get("checked") == "102 202 302",
                  f"the dialog did not stay open with the choice made: {lines}")
            check(found.get("exit") == "0", f"Cancel did not end it then: {lines}")
            check(self.stored() is None, f"a settings key: {self.stored()}")
        finally:
            self.prefix.reg_delete(parent)

    def password_change(self, args, mode, want):
        # How Wine may load MPR.DLL (n: only the stand-in, d: none at all),
        # and what the stand-in records; {W} is the probe's window.
        log = self.session.path("mpr.log")
        if os.path.exists(log):
            os.remove(log)
        tail = ["dialog", "click", "2"] if args == "/c" else []
        env = {"VERMIX_MPR_LOG": self.win(log), "WINEDLLOVERRIDES": f"mscoree,mshtml=;mpr={mode}"}
        found, lines = self.probe("window", "start", f"{self.scr} {args}", *tail, "wait-exit", env=env)
        check(found.get("exit") == "0", f"the process did not end: {lines}")
        recorded = open(log).read().split("\n")[:-1] if os.path.exists(log) else []
        want = [line.replace("{W}", found.get("window", "?")) for line in want]
        check(recorded == want, f"recorded {recorded}, want {want}")

    def saved_background_drives_the_saver(self, radio, value, background):
        """Chooses `radio` (101 Desktop, 102 Black) in the dialog, then the
        saver runs over that background."""
        self.store(None)
        self.probe("window", "start", f"{self.scr} /c", "dialog", "click", radio, "click", "1", "wait-exit")
        check(self.stored().get("Desktop") == ("REG_DWORD", value), f"the registry holds {self.stored()}")
        try:
            process, started = self.start_saver("/s")
            note = self.check_crawlers(self.primary, started, background)
            self.stop(process)
            return note
        finally:
            self.store(None)


def main():
    parser = suite_arguments()
    parser.add_argument("--web-address", required=True, help="the configured VERMIX_WEB_ADDRESS")
    options = parser.parse_args()
    with Session(keep=options.keep) as session:
        runner = Runner(f"settings {options.arch}", session, os.path.join(options.artifacts, options.arch))
        suite = SettingsSuite(session, options.arch, options.bin)
        suite.web_address = options.web_address
        picture = suite.picture_on(suite.primary)
        cases = [(f"open, {name}", suite.dialog_shows_what_is_stored, stored, checked)
                 for name, stored, checked in OPEN_CASES]
        cases += [(name, suite.dialog_writes_on_ok_only, *rest) for name, *rest in CHANGE_CASES]
        cases += [("OK refused by the registry", suite.refused_save_keeps_the_dialog)]
        cases += [(f"owner, {name}", suite.dialog_owner, *rest) for name, *rest in OWNER_CASES]
        cases += [(f"about closed by {name}", suite.about_over_the_settings_dialog, closer)
                  for name, closer in ABOUT_CLOSERS]
        cases += [("about: '>>' opens our web page", suite.about_opens_the_web_page)]
        cases += [
            ("password change, stand-in, /a HANDLE", suite.password_change, "/a %W", "n",
             ["load", 'PwdChangePasswordA "SCRSAVE" {W} 0 0', "free"]),
            ("password change, stand-in, /a without handle", suite.password_change, "/a", "n",
             ["load", 'PwdChangePasswordA "SCRSAVE" 0 0 0', "free"]),
            ("password change, stand-in, not loaded by /c", suite.password_change, "/c", "n", []),
            ("password change, no MPR.DLL: nothing happens", suite.password_change, "/a %W", "d", []),
        ]
        cases += [("Black chosen: the saver runs over black", suite.saved_background_drives_the_saver,
                   "102", "0x0", lambda x, y: BLACK),
                  ("Desktop chosen: the saver runs over the desktop", suite.saved_background_drives_the_saver,
                   "101", "0x1", picture)]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
