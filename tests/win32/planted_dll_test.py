#!/usr/bin/env python3
"""End to end under Wine, for one build: a DLL planted beside the saver or in
its current folder is never loaded, while the system's own still are.

Usage: planted_dll_test.py --arch i686|x86_64 --bin DIR [--only NAME] [--keep]

DIR is the cross build's output directory: vermix2001.scr, its test programs,
settings_probe.exe, standins/ (the stand-ins for the system's MPR.DLL and
PASSWORD.CPL, which record their calls) and planted/ (DLLs named as those the
saver loads after start, each leaving a mark when it is loaded).

Windows looks for a DLL that is not one of its known DLLs first in the
program's folder. Wine's own DLLs come first unless told otherwise, so every
run here has native-first overrides for the planted names, as Windows would
load them. The system's stand-ins go into the prefix's system folder. Every
case runs the saver from the folder of the planted DLLs, with a second folder
of them as the current folder, under Wine's trace of loaded modules, and
checks that no planted DLL left its mark and that no module came from either
folder.
"""

import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SETTINGS_KEY, SaverFixture, suite_arguments  # noqa: E402
from winetest import Runner, Session, check  # noqa: E402

# What the saver loads after start: winmm (sounds), the 95/98 password
# libraries, the 32-bit unwinder's DLL its start-up code asks for, and
# uxtheme, which the system's window code loads by name once windows are
# made, so that only the limited search keeps a planted one out.
PLANTED = ("winmm.dll", "mpr.dll", "password.cpl", "libgcc_s_dw2-1.dll", "uxtheme.dll")
# Native first for every planted name; Wine's own for the rest, as in every test.
OVERRIDES = "mscoree,mshtml=;winmm,mpr,password.cpl,libgcc_s_dw2-1,uxtheme=n,b"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
APP_DEFAULTS_KEY = r"HKCU\Software\Wine\AppDefaults\vermix2001.scr"
PROBE_WAIT = 120


def loaded_modules(trace_path):
    """The Windows paths of the modules Wine's loaddll trace says were loaded."""
    with open(trace_path, errors="replace") as f:
        text = f.read()
    return [path.replace("\\\\", "\\") for path in re.findall(r'Loaded L"([^"]+)" at ', text)]


class Suite(SaverFixture):
    def __init__(self, session, arch, bin_dir):
        self.marks = session.path(f"marks-{arch}.log")
        self.mpr_log = session.path(f"mpr-{arch}.log")
        self.password_log = session.path(f"password-{arch}.log")
        self.answer_file = session.path(f"answer-{arch}")
        with open(self.answer_file, "w") as f:
            f.write("1")  # the right password: a 95/98 close goes through
        prefix = session.prefix(arch)
        super().__init__(session, arch, bin_dir, saver_env={
            "WINEDLLOVERRIDES": OVERRIDES,
            "WINEDEBUG": "+loaddll",
            "VERMIX_PLANTED_LOG": prefix.windows_path(self.marks),
            "VERMIX_MPR_LOG": prefix.windows_path(self.mpr_log),
            "VERMIX_PASSWORD_ANSWER": prefix.windows_path(self.answer_file),
            "VERMIX_PASSWORD_LOG": prefix.windows_path(self.password_log),
        })
        # The probe that starts the saver is no saver: it lives apart from
        # the planted DLLs, and the saver it starts inherits the current folder.
        probe_folder = session.path(f"probe-{arch}")
        os.makedirs(probe_folder)
        shutil.copy(os.path.join(bin_dir, "settings_probe.exe"), probe_folder)
        self.probe_exe = self.win(os.path.join(probe_folder, "settings_probe.exe"))
        self.current = session.path(f"current-{arch}")
        os.makedirs(self.current)
        self.planted_folders = [self.win(self.bin), self.win(self.current)]
        for folder in (self.bin, self.current):
            for name in PLANTED:
                shutil.copy(os.path.join(bin_dir, "planted", name), folder)
        self.system = self.prefix.system_folder()
        self.system_windows = r"C:\windows\system32"
        self.password_source = os.path.join(bin_dir, "standins", "PASSWORD.CPL")
        shutil.copy(os.path.join(bin_dir, "standins", "MPR.DLL"), os.path.join(self.system, "mpr.dll"))
        self.traces = 0

    def cleanup(self):
        super().cleanup(self.probe_exe)

    # --- helpers -------------------------------------------------------

    def new_trace(self):
        """A file for the next run's trace; the marks start afresh."""
        if os.path.exists(self.marks):
            os.remove(self.marks)
        self.traces += 1
        return self.session.path(f"loaddll-{self.arch}-{self.traces}.txt")

    def check_nothing_planted_loaded(self, trace):
        marks = open(self.marks).read().splitlines() if os.path.exists(self.marks) else []
        check(not marks, f"planted DLLs were loaded: {marks}")
        modules = loaded_modules(trace)
        check(modules, "Wine's trace names no loaded module")
        from_planted = [m for m in modules if any(m.lower().startswith(f.lower() + "\\") for f in self.planted_folders)
                        and not m.lower().endswith(".exe") and not m.lower().endswith(".scr")]
        check(not from_planted, f"modules loaded from the planted folders: {from_planted}")
        return modules

    def recorded(self, path):
        return open(path).read().splitlines() if os.path.exists(path) else []

    def probe(self, *actions):
        """settings_probe.exe, started from the current folder, with the
        saver's environment; returns ({first word: rest}, trace)."""
        trace = self.new_trace()
        with open(trace, "w") as err, open(self.session.path("probe.out"), "w+") as out:
            subprocess.run(["wine", self.probe_exe, *actions], env={**self.prefix.env, **self.saver_env},
                           cwd=self.current, stdout=out, stderr=err, timeout=PROBE_WAIT)
            out.seek(0)
            lines = [line.strip() for line in out.read().splitlines() if line.strip()]
        return {line.split(" ", 1)[0]: (line.split(" ", 1) + [""])[1] for line in lines}, trace

    def run_saver(self, key="x"):
        """The full-screen saver from the current folder until a key ends it."""
        trace = self.new_trace()
        with open(trace, "w") as err:
            process, _ = self.start_saver("/s", cwd=self.current, stderr=err)
            time.sleep(1.5)
            self.session.xdotool("key", key)
            check(self.ends_within(process), "a key did not end the saver")
        check(process.returncode == 0, f"the saver ended with exit code {process.returncode}")
        return trace

    # --- cases ----------------------------------------------------------

    def full_screen_with_sound(self):
        # winmm plays the sounds: it must come from the system folder.
        self.prefix.reg_add(SETTINGS_KEY, "Sound", "REG_DWORD", 1)
        try:
            trace = self.run_saver()
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Sound")
        modules = self.check_nothing_planted_loaded(trace)
        # The planted names the process did load, each from the system
        # folder, so that the planted ones were there to be found.
        for name in ("winmm.dll", "uxtheme.dll"):
            found = [m.lower() for m in modules if m.lower().endswith("\\" + name)]
            check(found == [f"{self.system_windows}\\{name}".lower()],
                  f"{name} loaded as {found}, want once from the system folder")
        return f"{len(modules)} modules loaded, none from the planted folders"

    def settings_dialog(self):
        found, trace = self.probe("window", "start", f"{self.scr} /c", "dialog", "click", "2", "wait-exit")
        check(found.get("exit") == "0", f"the settings dialog did not end with Cancel: {found}")
        self.check_nothing_planted_loaded(trace)
        check(self.recorded(self.mpr_log) == [], f"MPR.DLL was used: {self.recorded(self.mpr_log)}")

    def password_change(self):
        if os.path.exists(self.mpr_log):
            os.remove(self.mpr_log)
        found, trace = self.probe("window", "start", f"{self.scr} /a %W", "wait-exit")
        check(found.get("exit") == "0", f"the password change did not end: {found}")
        self.check_nothing_planted_loaded(trace)
        want = ["load", f'PwdChangePasswordA "SCRSAVE" {found.get("window")} 0 0', "free"]
        check(self.recorded(self.mpr_log) == want,
              f"the system's MPR.DLL recorded {self.recorded(self.mpr_log)}, want {want}")

    def close_on_windows_98(self, library):
        # On 95/98 a close asks PASSWORD.CPL. Without one in the system
        # folder the saver closes unasked; a search by name would then find
        # the planted one.
        target = os.path.join(self.system, "password.cpl")
        if library:
            shutil.copy(self.password_source, target)
        elif os.path.exists(target):
            os.remove(target)
        self.prefix.reg_add(APP_DEFAULTS_KEY, "Version", "REG_SZ", "win98")
        self.prefix.reg_add(DESKTOP_KEY, "ScreenSaveUsePassword", "REG_DWORD", 1)
        before = len(self.recorded(self.password_log))
        try:
            trace = self.run_saver()
        finally:
            self.prefix.reg_delete(APP_DEFAULTS_KEY)
            self.prefix.reg_delete(DESKTOP_KEY, "ScreenSaveUsePassword")
            if os.path.exists(target):
                os.remove(target)
        self.check_nothing_planted_loaded(trace)
        asked = len(self.recorded(self.password_log)) - before
        check(asked == (1 if library else 0),
              f"the system's PASSWORD.CPL was asked {asked} times, want {1 if library else 0}")


def main():
    options = suite_arguments().parse_args()
    with Session(keep=options.keep) as session:
        runner = Runner(f"planted DLLs {options.arch}", session, os.path.join(options.artifacts, options.arch))
        suite = Suite(session, options.arch, options.bin)
        cases = [
            ("/s with Sound on", suite.full_screen_with_sound),
            ("/c, then Cancel", suite.settings_dialog),
            ("/a HANDLE: the system's MPR.DLL", suite.password_change),
            ("95/98 close: the system's PASSWORD.CPL asked", suite.close_on_windows_98, True),
            ("95/98 close: no PASSWORD.CPL in the system folder", suite.close_on_windows_98, False),
        ]
        return suite.run_suite(runner, cases, options)


if __name__ == "__main__":
    sys.exit(main())
