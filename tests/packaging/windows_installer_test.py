#!/usr/bin/env python3
"""The Windows installer as a user runs it, in a fresh Wine prefix of one
architecture on a private Xvfb.

Usage: windows_installer_test.py --arch i686|x86_64 --setup SETUP.EXE
           --scr-x86 FILE --scr-x64 FILE --version VERSION --web-address URL
           [--planted DLL]

`setup.exe /S` must put the savers where the screen-saver list looks
(64-bit Windows: the 64-bit one in System32 and the 32-bit one in SysWOW64;
32-bit Windows: the 32-bit one in System32), the licence beside the
uninstaller, register the uninstaller with Add/Remove Programs (with the
real size and the maker's web address) and make Vermix2001 the active
screen saver. The saver the system would start then runs full screen with
crawlers on it. The uninstaller leaves nothing of what the installer made
but the user's settings, and while Vermix2001 is still the active saver it
puts back the saver and ScreenSaveActive the user had before installing; a
saver chosen since stays.

With --planted (a 32-bit stand-in DLL that leaves a mark when loaded, as
the installer is a 32-bit program), every run of the installer and the
uninstaller has copies of it under the names of the DLLs the installer
loads after start, beside setup.exe (as in a Downloads folder) and in the
current folder, with native-first overrides as Windows would load them;
none may leave its mark.
"""

import argparse
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32", "lib"))
from winetest import (PATIENCE, Runner, Session, check, check_crawlers, crawlers_shown, kill_processes,  # noqa: E402
                      processes_running, wait_until)

WIDTH, HEIGHT = 800, 600
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vermix2001"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SETTINGS_KEY = r"HKCU\Software\Quillmarsh\ScreenSavers\Vermix"
SYSTEM32 = r"C:\windows\system32\vermix2001.scr"
SYSWOW64 = r"C:\windows\syswow64\vermix2001.scr"
INSTALL_DIR = r"C:\Program Files\Vermix2001"
# Where the installer notes the user's saver for the uninstaller.
MEMORY_KEY = r"HKCU\Software\Vermix2001"
OTHER_SAVER = r"C:\windows\system32\other.scr"
# What the installer's stub loads after start (from its own list of DLLs to
# take from the system folder, and the licence page's text box). Not here:
# uxtheme, version and imm32, which Wine's own DLLs load by name while a
# program's imports are resolved, before its first instruction: a program
# that does nothing, with the same import table, loads them just the same.
PLANTED = ("userenv", "setupapi", "apphelp", "propsys", "dwmapi", "cryptbase", "oleacc", "clbcatq", "ntmarta",
           "riched20", "riched32", "msftedit", "shfolder")


def files_under(root):
    return {os.path.relpath(os.path.join(top, name), root).lower()
            for top, _, names in os.walk(root) for name in names}


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


class Suite:
    def __init__(self, session, options):
        self.session = session
        self.options = options
        self.prefix = session.prefix(options.arch)
        self.x64 = options.arch == "x86_64"
        # Where the screen-saver list looks, and which build each place holds.
        self.places = {SYSTEM32: options.scr_x64, SYSWOW64: options.scr_x86} if self.x64 else \
            {SYSTEM32: options.scr_x86}
        self.view = 64 if self.x64 else None
        # setup.exe as downloaded, with the stand-ins beside it and in the
        # folder every run starts in.
        downloads, self.cwd = session.path("Downloads"), session.path("current")
        os.makedirs(downloads)
        os.makedirs(self.cwd)
        self.setup = os.path.join(downloads, os.path.basename(options.setup))
        shutil.copy(options.setup, self.setup)
        self.marks = session.path("planted-marks.log")
        self.env = {}
        if options.planted:
            for folder in (downloads, self.cwd):
                for name in PLANTED:
                    shutil.copy(options.planted, os.path.join(folder, name + ".dll"))
            self.env = {"WINEDLLOVERRIDES": "mscoree,mshtml=;" + ",".join(PLANTED) + "=n,b",
                        "VERMIX_PLANTED_LOG": self.prefix.windows_path(self.marks)}

    def start(self, args):
        return self.prefix.start(args, extra_env=self.env, cwd=self.cwd)

    def install(self):
        code = self.start([self.prefix.windows_path(self.setup), "/S"]).wait(120)
        check(code == 0, f"setup.exe /S exited with {code}")

    def uninstall(self):
        values = self.prefix.reg_values(UNINSTALL_KEY, self.view)
        check(values is not None, "no uninstall key to find the uninstaller by")
        command = values["UninstallString"][1]
        check(command.startswith('"') and command.count('"') == 2, f"UninstallString {command!r} is not one quoted path")
        code = self.start([command.strip('"'), "/S"]).wait(120)
        check(code == 0, f"uninstall.exe /S exited with {code}")
        # The uninstaller runs again from a copy in the temporary folder, so
        # that it can delete itself: wait until every process has ended.
        self.prefix.wait_idle()

    def desktop_value(self, name):
        value = (self.prefix.reg_values(DESKTOP_KEY) or {}).get(name)
        return value[1] if value else None

    def screen_saver(self):
        """The user's choice: (SCRNSAVE.EXE, ScreenSaveActive), None where absent."""
        return self.desktop_value("SCRNSAVE.EXE"), self.desktop_value("ScreenSaveActive")

    def choose(self, saver, active):
        """Sets the user's choice; None deletes the value."""
        for name, data in (("SCRNSAVE.EXE", saver), ("ScreenSaveActive", active)):
            if data is None:
                self.prefix.reg_delete(DESKTOP_KEY, name)
            else:
                self.prefix.reg_add(DESKTOP_KEY, name, "REG_SZ", data)

    def check_put_back(self, before):
        after = self.screen_saver()
        check((after[0] or "").lower() == (before[0] or "").lower() and (after[0] is None) == (before[0] is None),
              f"SCRNSAVE.EXE is {after[0]!r}, not {before[0]!r} as before installing")
        check(after[1] == before[1], f"ScreenSaveActive is {after[1]!r}, not {before[1]!r} as before installing")
        check(self.prefix.reg_values(MEMORY_KEY) is None, f"{MEMORY_KEY} is left behind")

    def snapshot(self):
        """The registry keys (from the prefix's registry files, written out
        once Wine is idle) and the files of the drive, to find what an
        install leaves behind."""
        self.prefix.wait_idle()
        keys = set()
        for hive in ("system.reg", "user.reg"):
            with open(os.path.join(self.prefix.path, hive), encoding="utf-8", errors="replace") as f:
                keys |= {f"{hive}:{line.split(']')[0][1:].lower()}" for line in f if line.startswith("[")}
        files = files_under(self.prefix.unix_path("C:\\"))
        # Wine's own bookkeeping while programs run, not the installer's.
        files = {f for f in files if "/temp/" not in f}
        return keys, files

    def setup_windows(self):
        """The installer's top-level windows: [(width, height, left, top)],
        the wizard first (it is the larger), then any question over it."""
        # Some pages add to the wizard's title.
        found = re.findall(r'"Vermix2001 Setup[^"]*": \(.*?\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', self.session.x_windows())
        return sorted((tuple(map(int, window)) for window in found), reverse=True)

    def page_looks(self, wizard):
        """Tells the wizard's pages apart by the left part of their body:
        the welcome page's blue picture, the licence's white text box, or
        the plain grey of a page with a short text there (components)."""
        width, height, left, top = wizard
        shot = self.session.screenshot()
        area = list(shot.pixels(left + 30, top + 170, 140, 80))
        blue = sum(1 for _, _, (r, g, b) in area if b > r + 60 and b > g + 60)
        white = sum(1 for _, _, colour in area if colour == (255, 255, 255))
        if blue > len(area) // 2:
            return "welcome"
        if white > len(area) // 2:
            return "licence"
        return "other"

    # --- cases ----------------------------------------------------------

    def interactive_setup_welcomes_shows_the_licence_and_asks_before_cancelling(self):
        process = self.start([self.prefix.windows_path(self.setup)])
        try:
            check(wait_until(lambda: len(self.setup_windows()) == 1, PATIENCE), "no setup window")
            wizard = self.setup_windows()[0]
            # Each page is looked at until it shows, as it is drawn in its own time.
            check(wait_until(lambda: self.page_looks(wizard) == "welcome", PATIENCE),
                  f"it opens on a {self.page_looks(wizard)} page, not welcome")
            # Cancel asks; No goes back to the wizard.
            self.session.xdotool("key", "Escape")
            check(wait_until(lambda: len(self.setup_windows()) == 2, PATIENCE), "Cancel quit without asking")
            self.session.xdotool("key", "n")
            check(wait_until(lambda: len(self.setup_windows()) == 1, PATIENCE), "No did not close the question")
            check(process.poll() is None, "No quit the installer")
            self.session.xdotool("key", "Return")
            check(wait_until(lambda: self.page_looks(wizard) == "licence", PATIENCE),
                  f"after welcome, a {self.page_looks(wizard)} page")
            self.session.xdotool("key", "Return")
            check(wait_until(lambda: self.page_looks(wizard) == "other", PATIENCE),
                  f"after the licence, a {self.page_looks(wizard)} page")
            # Cancel, Yes: it quits and has installed nothing.
            self.session.xdotool("key", "Escape")
            check(wait_until(lambda: len(self.setup_windows()) == 2, PATIENCE), "Cancel quit without asking")
            self.session.xdotool("key", "y")
            process.wait(PATIENCE)
            self.prefix.wait_idle()
            for place in self.places:
                check(not os.path.exists(self.prefix.unix_path(place)), f"a cancelled install left {place}")
            return "welcome, licence, components; Cancel asks"
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            self.prefix.kill()

    def silent_install_puts_the_savers_where_the_list_looks(self):
        self.before = self.snapshot()
        self.choice_before = self.screen_saver()
        self.install()
        for place, build in self.places.items():
            path = self.prefix.unix_path(place)
            check(os.path.isfile(path), f"nothing at {place}")
            check(same_bytes(path, build), f"{place} is not {build}")
        if not self.x64:
            check(not os.path.exists(self.prefix.unix_path(r"C:\windows\syswow64")),
                  "a SysWOW64 folder on 32-bit Windows")
        return ", ".join(self.places)

    def it_is_in_add_remove_programs(self):
        values = self.prefix.reg_values(UNINSTALL_KEY, self.view)
        check(values is not None, f"no {UNINSTALL_KEY}")
        uninstaller = INSTALL_DIR + r"\uninstall.exe"
        licence = INSTALL_DIR + r"\LICENSE.txt"
        installed = [self.prefix.unix_path(path) for path in (*self.places, uninstaller, licence)]
        size = (sum(os.path.getsize(path) for path in installed if os.path.isfile(path)) + 1023) // 1024
        expected = {
            "DisplayName": ("REG_SZ", "Vermix2001"),
            "DisplayVersion": ("REG_SZ", self.options.version),
            "Publisher": ("REG_SZ", "Vermix2001 team"),
            "URLInfoAbout": ("REG_SZ", self.options.web_address),
            "DisplayIcon": ("REG_SZ", SYSTEM32 + ",0"),
            "UninstallString": ("REG_SZ", f'"{uninstaller}"'),
            "EstimatedSize": ("REG_DWORD", hex(size)),
        }
        for name, (kind, data) in expected.items():
            got = values.get(name)
            check(got is not None and got[0] == kind and got[1].lower() == data.lower(),
                  f"{name} is {got}, not {(kind, data)}")
        check(os.path.isfile(self.prefix.unix_path(uninstaller)), f"no {uninstaller}")
        with open(self.prefix.unix_path(licence), "rb") as f:
            check(f.read().startswith(b"MIT License\r\n"), f"{licence} is not the MIT licence")
        return f"EstimatedSize {int(values['EstimatedSize'][1], 16)} KiB, the files installed"

    def it_is_the_active_screen_saver(self):
        saver = self.desktop_value("SCRNSAVE.EXE")
        check(saver is not None and saver.lower() == SYSTEM32.lower(), f"SCRNSAVE.EXE is {saver!r}")
        active = self.desktop_value("ScreenSaveActive")
        check(active == "1", f"ScreenSaveActive is {active!r}")

    def the_active_saver_runs_with_crawlers(self):
        # The user picks Black in the settings: the crawlers then stand out
        # from whatever the desktop shows, and the settings key exists to be
        # kept by the uninstaller.
        self.prefix.reg_add(SETTINGS_KEY, "Desktop", "REG_DWORD", 0)
        saver = self.desktop_value("SCRNSAVE.EXE")
        self.session.xdotool("mousemove", WIDTH // 2, HEIGHT // 2)
        process = self.prefix.start([saver, "/s"])
        try:
            window = f'"vermix2001.scr")  {WIDTH}x{HEIGHT}+0+0'
            check(wait_until(lambda: window in self.session.x_windows(), PATIENCE), "no full-screen saver window")
            def black(x, y):
                return 0, 0, 0
            wait_until(lambda: crawlers_shown(self.session.screenshot(), black), PATIENCE)
            note = check_crawlers(self.session.last_screenshot, black)
            check(process.poll() is None, "the saver ended by itself")
            self.session.xdotool("key", "space")
            process.wait(PATIENCE)
            return note
        finally:
            kill_processes(processes_running(saver, self.prefix.path))
            if process.poll() is None:
                process.kill()
                process.wait()

    def silent_uninstall_leaves_only_the_users_settings(self):
        self.uninstall()
        for place in self.places:
            check(not os.path.exists(self.prefix.unix_path(place)), f"{place} is still there")
        check(not os.path.exists(self.prefix.unix_path(INSTALL_DIR)), f"{INSTALL_DIR} is still there")
        check(self.prefix.reg_values(UNINSTALL_KEY, self.view) is None, "the uninstall key is still there")
        self.check_put_back(self.choice_before)
        settings = self.prefix.reg_values(SETTINGS_KEY)
        check(settings is not None and settings.get("Desktop") == ("REG_DWORD", "0x0"),
              f"the user's settings are gone: {settings}")
        keys, files = self.snapshot()
        settings_keys = {key for key in keys if "quillmarsh" in key}
        check(keys - settings_keys <= self.before[0], f"keys left behind: {sorted(keys - self.before[0])}")
        check(files <= self.before[1], f"files left behind: {sorted(files - self.before[1])}")
        return f"as before installing: SCRNSAVE.EXE {self.choice_before[0]!r}, " \
               f"ScreenSaveActive {self.choice_before[1]!r}"

    def the_saver_the_user_had_is_put_back(self):
        # What the user may have had before installing: each comes back.
        # (A fresh prefix, with neither value, is the first install's case.)
        for before in ((OTHER_SAVER, "1"), (OTHER_SAVER, "0")):
            self.choose(*before)
            self.install()
            saver, active = self.screen_saver()
            check((saver or "").lower() == SYSTEM32.lower() and active == "1",
                  f"after installing over {before}: {(saver, active)}")
            self.uninstall()
            self.check_put_back(before)

    def an_install_over_an_install_keeps_what_the_first_noted(self):
        self.choose(OTHER_SAVER, "1")
        self.install()
        self.install()
        self.uninstall()
        self.check_put_back((OTHER_SAVER, "1"))

    def a_saver_written_in_another_case_is_still_ours(self):
        # Windows compares paths without regard to case; so does the uninstaller.
        self.choose(OTHER_SAVER, "1")
        self.install()
        self.prefix.reg_add(DESKTOP_KEY, "SCRNSAVE.EXE", "REG_SZ", SYSTEM32.upper())
        self.uninstall()
        self.check_put_back((OTHER_SAVER, "1"))

    def no_dll_planted_beside_the_installer_was_loaded(self):
        check(self.options.planted, "no stand-in DLL given (--planted)")
        self.prefix.wait_idle()
        marks = open(self.marks).read().splitlines() if os.path.exists(self.marks) else []
        check(not marks, f"planted DLLs were loaded: {marks}")
        return f"{len(PLANTED)} names, beside setup.exe and in the current folder, through every run"

    def another_saver_chosen_since_stays(self):
        self.choose(None, None)
        self.install()
        chosen = r"C:\windows\system32\chosen.scr"
        self.prefix.reg_add(DESKTOP_KEY, "SCRNSAVE.EXE", "REG_SZ", chosen)
        self.uninstall()
        check(self.screen_saver() == (chosen, "1"), f"{self.screen_saver()}, not the saver the user chose since")
        check(self.prefix.reg_values(MEMORY_KEY) is None, f"{MEMORY_KEY} is left behind")
        for place in self.places:
            check(not os.path.exists(self.prefix.unix_path(place)), f"{place} is still there")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--setup", required=True)
    parser.add_argument("--scr-x86", required=True)
    parser.add_argument("--scr-x64", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--web-address", required=True)
    parser.add_argument("--planted", help="a 32-bit DLL that leaves a mark when loaded")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "installer-artifacts"))
    options = parser.parse_args()

    with Session(WIDTH, HEIGHT, keep=options.keep) as session:
        runner = Runner(f"installer {options.arch}", session, os.path.join(options.artifacts, options.arch))
        started = time.monotonic()
        suite = Suite(session, options)
        print(f"fresh prefix ready in {time.monotonic() - started:.1f} s", flush=True)
        # In order: each case goes on from where the one before left the prefix.
        for case in (suite.interactive_setup_welcomes_shows_the_licence_and_asks_before_cancelling,
                     suite.silent_install_puts_the_savers_where_the_list_looks,
                     suite.it_is_in_add_remove_programs,
                     suite.it_is_the_active_screen_saver,
                     suite.the_active_saver_runs_with_crawlers,
                     suite.silent_uninstall_leaves_only_the_users_settings,
                     suite.the_saver_the_user_had_is_put_back,
                     suite.an_install_over_an_install_keeps_what_the_first_noted,
                     suite.a_saver_written_in_another_case_is_still_ours,
                     suite.another_saver_chosen_since_stays,
                     suite.no_dll_planted_beside_the_installer_was_loaded):
            runner.case(case.__name__.replace("_", " "), case)
            if runner.failures:
                break
        if options.keep:
            print(f"kept {session.root}")
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
