#!/usr/bin/env python3
"""The hack from the Debian package under the real XScreenSaver daemon.

Usage: deb_xscreensaver_test.py DEB

The package is unpacked into a throw-away root (dpkg -x). XScreenSaver
refuses to run hacks as root, so the daemon runs as an unprivileged user
that the test makes (and removes), on a private Xvfb that the user is let
into. The screen shows a four-colour picture; with
`programs: .../vermix --root` in the user's ~/.xscreensaver,
`xscreensaver-command -activate` must show crawlers over that picture
(the time that took is shown), and `-deactivate` must end the hack and
uncover the picture. Exits 77 (skipped) when not run as root, which making a user needs.
"""

import argparse
import os
import pwd
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32", "lib"))
from winetest import (PATIENCE, Runner, Session, check, check_crawlers, crawlers_shown, kill_processes,  # noqa: E402
                      processes_running, wait_until)

WIDTH, HEIGHT = 800, 600
PICTURE = [(0, 0, 200), (0, 160, 0), (0, 130, 130), (110, 110, 170)]  # no crawler colour among them
CORNERS = ((2, 2), (WIDTH - 3, 2), (2, HEIGHT - 3), (WIDTH - 3, HEIGHT - 3))
SKIPPED = 77


def user_database(command):
    """Runs useradd or userdel. Another test making its own user at the same
    moment holds the user database's lock (exit code 10): try again."""
    for _ in range(100):
        done = subprocess.run(command, capture_output=True, text=True)
        if done.returncode != 10:
            break
        time.sleep(0.2)
    check(done.returncode == 0, f"{' '.join(command)}: {done.stderr.strip()}")


def picture_colour(x, y):
    return PICTURE[(1 if x >= WIDTH // 2 else 0) + (2 if y >= HEIGHT // 2 else 0)]


class Suite:
    def __init__(self, session, deb):
        self.session = session
        # The test user must reach its home and the unpacked hack.
        os.chmod(session.root, 0o755)
        self.root = session.path("root")
        subprocess.run(["dpkg", "-x", deb, self.root], check=True)
        self.hack = os.path.join(self.root, "usr/libexec/xscreensaver/vermix")
        self.home = session.path("home")
        self.user = f"vermix-xss-{os.getpid()}"
        self.made_user = False
        self.daemon = None
        self.desktop = None

    # --- the user and the daemon -----------------------------------------

    def make_user(self):
        try:
            pwd.getpwnam(self.user)
        except KeyError:
            user_database(["useradd", "--system", "--no-create-home", "--home-dir", self.home,
                           "--shell", "/usr/sbin/nologin", self.user])
            self.made_user = True
        os.makedirs(self.home, exist_ok=True)
        # No fading, locking or splash screen: a test display has no one
        # to wait for; no cycling to another hack while the test looks.
        with open(os.path.join(self.home, ".xscreensaver"), "w") as f:
            f.write("mode: one\n"
                    "selected: 0\n"
                    "timeout: 1:00:00\n"
                    "cycle: 0\n"
                    "lock: False\n"
                    "fade: False\n"
                    "unfade: False\n"
                    "splash: False\n"
                    "dpmsEnabled: False\n"
                    "grabDesktopImages: True\n"
                    "chooseRandomImages: False\n"
                    f"programs: {self.hack} --root\n")
        subprocess.run(["chown", "-R", f"{self.user}:", self.home], check=True)
        subprocess.run(["xhost", f"+SI:localuser:{self.user}"], env=self.x_env(), check=True,
                       stdout=subprocess.DEVNULL)

    def x_env(self):
        return {**os.environ, "DISPLAY": self.session.display}

    def as_user(self, *args):
        return ["runuser", "-u", self.user, "--", "env", "-i", f"HOME={self.home}", f"USER={self.user}",
                f"LOGNAME={self.user}", f"DISPLAY={self.session.display}", "PATH=/usr/bin:/bin", *args]

    def command(self, *args):
        return subprocess.run(self.as_user("xscreensaver-command", *args), capture_output=True, text=True)

    def start_daemon(self):
        log = open(self.session.path("xscreensaver.log"), "w")
        self.daemon = subprocess.Popen(self.as_user("xscreensaver", "-no-splash", "-verbose"),
                                       stdout=log, stderr=subprocess.STDOUT, cwd=self.home)
        check(wait_until(lambda: self.command("-time").returncode == 0, PATIENCE, 0.2),
              "the XScreenSaver daemon did not start")

    def cleanup(self):
        if self.daemon is not None:
            self.command("-exit")
            try:
                self.daemon.wait(10)
            except subprocess.TimeoutExpired:
                self.daemon.kill()
                self.daemon.wait()
        kill_processes(processes_running(self.hack))
        if self.desktop is not None:
            self.desktop.kill()
            self.desktop.wait()
        if self.made_user:
            user_database(["userdel", self.user])

    def log_tail(self):
        with open(self.session.path("xscreensaver.log")) as f:
            return "".join(f.readlines()[-15:])

    # --- the picture ------------------------------------------------------

    def show_picture(self):
        """A window covering the screen with the four-colour picture, as a
        desktop does. (A root background set with `display -window root`
        does not survive the screenshots `import` takes: XScreenSaver then
        grabs black.)"""
        picture = self.session.path("picture.png")
        quadrant = [f"xc:rgb{colour}" for colour in PICTURE]
        size = f"{WIDTH // 2}x{HEIGHT // 2}"
        subprocess.run(["convert", "-size", size, quadrant[0], quadrant[1], "+append",
                        "(", "-size", size, quadrant[2], quadrant[3], "+append", ")", "-append", picture], check=True)
        self.desktop = subprocess.Popen(["display", "-geometry", "+0+0", "-borderwidth", "0", picture],
                                        env=self.x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_until(self.shows_picture, PATIENCE), "the picture is not on the screen")

    def shows_picture(self):
        shot = self.session.screenshot()
        return all(shot.pixel(x, y) == picture_colour(x, y) for x, y in CORNERS + ((WIDTH // 2, HEIGHT // 2),))

    def crawlers_over_picture(self):
        shot = self.session.screenshot()
        if not all(shot.pixel(x, y) == picture_colour(x, y) for x, y in CORNERS):
            return None
        return check_crawlers(shot, picture_colour) if crawlers_shown(shot, picture_colour) else None

    # --- the case ---------------------------------------------------------

    def activate_shows_crawlers_and_deactivate_ends_the_hack(self):
        self.make_user()
        self.show_picture()
        self.start_daemon()
        activated = self.command("-activate")
        check(activated.returncode == 0, f"-activate: {activated.stderr.strip()}")
        started = time.monotonic()
        note = []
        found = wait_until(lambda: note.append(self.crawlers_over_picture()) or note[-1] is not None,
                           PATIENCE, 0.25)
        if not found:
            check_crawlers(self.session.last_screenshot, picture_colour)  # names what is wrong
            check(False, f"no crawlers over the picture within {PATIENCE} s\n{self.log_tail()}")
        seen_after = time.monotonic() - started
        running = processes_running(self.hack)
        check(running, "the hack that shows is not the one from the package")
        owner = pwd.getpwuid(os.stat(f"/proc/{running[0]}").st_uid).pw_name
        check(owner == self.user, f"the hack runs as {owner}")

        deactivated = self.command("-deactivate")
        check(deactivated.returncode == 0, f"-deactivate: {deactivated.stderr.strip()}")
        check(wait_until(lambda: not processes_running(self.hack), PATIENCE), "the hack still runs after -deactivate")
        check(wait_until(self.shows_picture, PATIENCE), "the picture is not uncovered after -deactivate")
        return f"{note[-1]} {seen_after:.1f} s after -activate"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("deb")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    parser.add_argument("--artifacts", default=os.path.join(os.getcwd(), "xscreensaver-artifacts"))
    options = parser.parse_args()
    if os.geteuid() != 0:
        print("SKIP: making the test user needs root")
        return SKIPPED

    with Session(WIDTH, HEIGHT, keep=options.keep) as session:
        runner = Runner("deb under XScreenSaver", session, options.artifacts)
        suite = Suite(session, options.deb)
        try:
            case = suite.activate_shows_crawlers_and_deactivate_ends_the_hack
            runner.case(case.__name__.replace("_", " "), case)
        finally:
            suite.cleanup()
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
