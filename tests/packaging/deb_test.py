#!/usr/bin/env python3
"""The Debian package: its files and their modes, its control fields (with
Depends naming exactly the packages of the libraries its programs link),
and lintian's verdict (no error).

Usage: deb_test.py DEB --version VERSION
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32", "lib"))
from winetest import Runner, check  # noqa: E402

EXECUTABLES = {"usr/bin/vermix-render", "usr/libexec/xscreensaver/vermix"}
FILES = EXECUTABLES | {
    "usr/share/xscreensaver/config/vermix.xml",
    "usr/share/man/man1/vermix-render.1.gz",
    "usr/share/man/man6/vermix.6.gz",
    "usr/share/doc/vermix/copyright",
    "usr/share/doc/vermix/changelog.gz",
}


def run(*args):
    return subprocess.run(args, capture_output=True, check=True, text=True).stdout


def owning_package(library_path):
    """The installed package that ships a library, by its path (either side
    of the /lib and /usr/lib merge)."""
    candidates = {library_path, os.path.realpath(library_path)}
    for path in list(candidates):
        if path.startswith("/usr/lib/"):
            candidates.add(path[len("/usr"):])
        elif path.startswith("/lib/"):
            candidates.add("/usr" + path)
    for path in candidates:
        done = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if done.returncode == 0:
            return done.stdout.split(":")[0]
    return None


class Suite:
    def __init__(self, deb, version, root):
        self.deb, self.version, self.root = deb, version, root
        run("dpkg-deb", "-x", deb, root)

    def it_holds_the_programs_their_settings_and_manuals(self):
        listing = run("dpkg-deb", "-c", self.deb).splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            path = path.removeprefix("./")
            check(owner == "root/root", f"{path} is owned by {owner}")
            if mode.startswith("-"):
                files[path] = mode
            else:
                check(mode == "drwxr-xr-x", f"{path} has mode {mode}")
        check(set(files) == FILES, f"files {sorted(set(files) ^ FILES)} differ from what is expected")
        for path, mode in files.items():
            want = "-rwxr-xr-x" if path in EXECUTABLES else "-rw-r--r--"
            check(mode == want, f"{path} has mode {mode}, not {want}")
        for program in EXECUTABLES:
            out = run(os.path.join(self.root, program), "--version").strip()
            check(out == f"{os.path.basename(program)} {self.version}", f"{program} --version says {out!r}")
        return f"{len(files)} files"

    def its_control_fields_are_right(self):
        fields = {}
        for line in run("dpkg-deb", "-f", self.deb).splitlines():
            if not line.startswith(" "):
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        expected = {"Package": "vermix", "Version": self.version,
                    "Architecture": run("dpkg", "--print-architecture").strip(), "Suggests": "xscreensaver"}
        for name, value in expected.items():
            check(fields.get(name) == value, f"{name}: {fields.get(name)!r}, not {value!r}")
        for name in ("Maintainer", "Installed-Size", "Section", "Priority", "Description"):
            check(fields.get(name), f"no {name}")
        check(re.fullmatch(r".+ <[^@ ]+@[^@ ]+>", fields.get("Maintainer", "")), "Maintainer has no address")

        # Depends: the packages of the libraries the programs link, no more
        # and no fewer.
        linked = set()
        for program in EXECUTABLES:
            path = os.path.join(self.root, program)
            needed = re.findall(r"^\s+NEEDED\s+(\S+)$", run("objdump", "-p", path), re.M)
            resolved = dict(re.findall(r"^\s+(\S+) => (\S+)", run("ldd", path), re.M))
            for soname in needed:
                check(soname in resolved, f"{program} needs {soname}, which is not found")
                package = owning_package(resolved.get(soname, soname))
                check(package is not None, f"no package ships {soname}")
                linked.add(package)
        depends = {re.split(r"[ (]", item.strip())[0] for item in fields.get("Depends", "").split(",") if item.strip()}
        check(depends == linked, f"Depends names {sorted(depends)}; the programs link {sorted(linked)}")
        return f"Depends: {fields.get('Depends')}"

    def lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--color", "never", self.deb],
                              capture_output=True, text=True)
        tags = [line for line in done.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        errors = [line for line in tags if line.startswith("E: ")]
        check(not errors and done.returncode == 0, f"lintian: {errors or done.stderr.strip()}")
        warnings = [line for line in tags if line.startswith("W: ")]
        return f"{len(warnings)} warnings, {len(tags) - len(warnings)} notes" + \
            ("".join(f"\n     {line}" for line in warnings))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("deb")
    parser.add_argument("--version", required=True)
    options = parser.parse_args()
    runner = Runner("deb")
    with tempfile.TemporaryDirectory(prefix="vermix-deb-") as root:
        suite = Suite(options.deb, options.version, root)
        for case in (suite.it_holds_the_programs_their_settings_and_manuals,
                     suite.its_control_fields_are_right,
                     suite.lintian_finds_no_error):
            runner.case(case.__name__.replace("_", " "), case)
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
