#!/usr/bin/env python3
"""The Debian package: its files and their modes, its control fields (with
Depends naming exactly the packages of the libraries its programs link,
and the configured web address as Homepage), its machine-readable
copyright file, every program in it hardened as Debian builds them
(hardening-check), every manual page rendering without a warning, and
lintian's verdict (no error).

Usage: deb_test.py DEB --version VERSION --web-address URL
           [--arch ARCH --emulator PROGRAM] [--same-as OTHER.deb]

A package for another architecture (arm64) names it with --arch; its
programs run under --emulator (qemu-aarch64-static), and the libraries they
link are those of that architecture, installed through dpkg multiarch.
--same-as compares it with the package of another architecture: the same
files with the same modes, and every file but the programs the same bytes.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "win32", "lib"))
from winetest import Runner, check  # noqa: E402

EXECUTABLES = {"usr/bin/vermix-render", "usr/bin/vermix-wayland", "usr/libexec/xscreensaver/vermix"}
# Each program's manual page.
MANUALS = {
    "vermix-render": "usr/share/man/man1/vermix-render.1.gz",
    "vermix-wayland": "usr/share/man/man6/vermix-wayland.6.gz",
    "vermix": "usr/share/man/man6/vermix.6.gz",
}
# vermix-wayland's desktop entry (KWin grants its screenshot by it), and the
# autostart entry and user unit a user enables for -idle.
DESKTOP_ENTRY = "usr/share/applications/vermix-wayland.desktop"
AUTOSTART_ENTRY = "usr/share/vermix/autostart/vermix-wayland.desktop"
USER_UNIT = "usr/share/systemd/user/vermix-wayland.service"
FILES = EXECUTABLES | set(MANUALS.values()) | {DESKTOP_ENTRY, AUTOSTART_ENTRY, USER_UNIT} | {
    "usr/share/xscreensaver/config/vermix.xml",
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


def paragraphs(text):
    """The paragraphs of a deb822 file (control, DEP-5 copyright) as dicts;
    a continued field keeps its lines, joined with newlines."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line.strip()
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def listing(deb):
    """The package's files and folders: {path: mode}, after checking that
    root owns each."""
    entries = {}
    for line in run("dpkg-deb", "-c", deb).splitlines():
        mode, owner, _, _, _, path = line.split(None, 5)
        path = path.removeprefix("./")
        check(owner == "root/root", f"{path} is owned by {owner}")
        entries[path] = mode
    return entries


class Suite:
    def __init__(self, deb, version, web_address, root, arch, emulator):
        self.deb, self.version, self.web_address, self.root = deb, version, web_address, root
        self.arch, self.emulator = arch, emulator
        run("dpkg-deb", "-x", deb, root)

    def execute(self, program, *args):
        """Runs one of the package's programs (under the emulator, for
        another architecture's)."""
        return run(*self.emulator, program, *args)

    def it_holds_the_programs_their_settings_and_manuals(self):
        files = {}
        for path, mode in listing(self.deb).items():
            if mode.startswith("-"):
                files[path] = mode
            else:
                check(mode == "drwxr-xr-x", f"{path} has mode {mode}")
        check(set(files) == FILES, f"files {sorted(set(files) ^ FILES)} differ from what is expected")
        for path, mode in files.items():
            want = "-rwxr-xr-x" if path in EXECUTABLES else "-rw-r--r--"
            check(mode == want, f"{path} has mode {mode}, not {want}")
        for program in EXECUTABLES:
            out = self.execute(os.path.join(self.root, program), "--version").strip()
            check(out == f"{os.path.basename(program)} {self.version}", f"{program} --version says {out!r}")
        return f"{len(files)} files"

    def vermix_wayland_is_named_by_its_desktop_files(self):
        """Each names the installed program by its full path: KWin matches
        the entry's Exec to the caller's executable."""
        def read(path):
            with open(os.path.join(self.root, path)) as f:
                return f.read().splitlines()
        entry = read(DESKTOP_ENTRY)
        check("Exec=/usr/bin/vermix-wayland" in entry, f"{DESKTOP_ENTRY}: {entry}")
        check("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2" in entry, f"{DESKTOP_ENTRY}: {entry}")
        check("Exec=/usr/bin/vermix-wayland -idle 600" in read(AUTOSTART_ENTRY), f"{AUTOSTART_ENTRY}")
        check("ExecStart=/usr/bin/vermix-wayland -idle 600" in read(USER_UNIT), f"{USER_UNIT}")
        # Both entries well formed, as desktops and autostart read them: desktop-file-validate finds nothing to say.
        for path in (DESKTOP_ENTRY, AUTOSTART_ENTRY):
            found = subprocess.run(["desktop-file-validate", os.path.join(self.root, path)], capture_output=True,
                                   text=True)
            check(found.returncode == 0 and not found.stdout.strip(),
                  f"desktop-file-validate {path}: {found.stdout}{found.stderr}")
        return "desktop entry, autostart entry, user unit"

    def every_manual_page_renders(self):
        for program, page in sorted(MANUALS.items()):
            path = os.path.join(self.root, page)
            done = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                                  env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
            check(done.returncode == 0 and not done.stderr.strip(), f"{page}: {done.stderr.strip()}")
            name = done.stdout.split("NAME", 1)[-1].split()[:1]
            check(name == [program], f"{page} names {name}, not {program}")
        return ", ".join(sorted(MANUALS))

    def its_control_fields_are_right(self):
        fields = {}
        for line in run("dpkg-deb", "-f", self.deb).splitlines():
            if not line.startswith(" "):
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        expected = {"Package": "vermix", "Version": self.version,
                    "Architecture": self.arch, "Suggests": "xscreensaver",
                    "Homepage": self.web_address}
        for name, value in expected.items():
            check(fields.get(name) == value, f"{name}: {fields.get(name)!r}, not {value!r}")
        for name in ("Maintainer", "Installed-Size", "Section", "Priority", "Description"):
            check(fields.get(name), f"no {name}")
        check(re.fullmatch(r".+ <[^@ ]+@[^@ ]+>", fields.get("Maintainer", "")), "Maintainer has no address")

        # Depends: the packages of the libraries the programs link, no more
        # and no fewer. The program's own dynamic loader lists where each
        # one is found, as ldd does (and is one of them on arm64).
        linked = set()
        for program in EXECUTABLES:
            path = os.path.join(self.root, program)
            needed = re.findall(r"^\s+NEEDED\s+(\S+)$", run("objdump", "-p", path), re.M)
            interpreter = re.search(r"program interpreter: (\S+)\]", run("readelf", "-l", path))
            check(interpreter, f"{program} names no dynamic loader")
            loader = interpreter.group(1)
            resolved = dict(re.findall(r"^\s+(\S+) => (\S+)", self.execute(loader, "--list", path), re.M))
            resolved[os.path.basename(loader)] = loader
            for soname in needed:
                check(soname in resolved, f"{program} needs {soname}, which is not found")
                package = owning_package(resolved.get(soname, soname))
                check(package is not None, f"no package ships {soname}")
                linked.add(package)
        depends = {re.split(r"[ (]", item.strip())[0] for item in fields.get("Depends", "").split(",") if item.strip()}
        check(depends == linked, f"Depends names {sorted(depends)}; the programs link {sorted(linked)}")
        return f"Depends: {fields.get('Depends')}"

    def its_copyright_file_is_machine_readable(self):
        with open(os.path.join(self.root, "usr/share/doc/vermix/copyright")) as f:
            header, *rest = paragraphs(f.read())
        check(header.get("Format") == "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
              f"Format: {header.get('Format')!r}")
        check(header.get("Source") == self.web_address, f"Source: {header.get('Source')!r}")
        files = [p for p in rest if "Files" in p]
        licences = {p["License"].split("\n")[0]: p for p in rest if "Files" not in p and "License" in p}
        everything = [p for p in files if p["Files"] == "*"]
        check(len(everything) == 1, "no Files: * paragraph")
        if everything:
            check("2026 The Vermix2001 authors" in everything[0].get("Copyright", ""),
                  f"Copyright: {everything[0].get('Copyright')!r}")
            check(everything[0].get("License") == "Expat", f"License: {everything[0].get('License')!r}")
        # Each licence named is written out, in its paragraph or on its own.
        for paragraph in files:
            name, _, text = paragraph.get("License", "").partition("\n")
            check(text or name in licences, f"licence {name!r} of {paragraph['Files']!r} has no text")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "LICENSE")) as f:
            grant = " ".join(f.read().split("\n\n")[2].split())
        expat = " ".join(licences.get("Expat", {}).get("License", "").split())
        check(grant in expat, "the Expat text is not the one in LICENSE")
        return ", ".join(sorted(licences))

    def every_program_is_hardened(self):
        programs = sorted(os.path.relpath(os.path.join(top, name), self.root)
                          for top, _, names in os.walk(self.root) for name in names
                          if is_elf(os.path.join(top, name)))
        check(set(EXECUTABLES) <= set(programs), f"ELF files: {programs}")
        # Debian 12's C start files carry no control-flow protection marks,
        # so no program linked there shows them: that one check is left out.
        done = subprocess.run(["hardening-check", "--nocfprotection",
                               *(os.path.join(self.root, p) for p in programs)], capture_output=True, text=True)
        check(done.returncode == 0, "hardening-check:\n" + done.stdout + done.stderr)
        return ", ".join(programs)

    def lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--fail-on", "error", "--display-info", "--color", "never", self.deb],
                              capture_output=True, text=True)
        tags = [line for line in done.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
        errors = [line for line in tags if line.startswith("E: ")]
        check(not errors and done.returncode == 0, f"lintian: {errors or done.stderr.strip()}")
        warnings = [line for line in tags if line.startswith("W: ")]
        return f"{len(warnings)} warnings, {len(tags) - len(warnings)} notes" + \
            ("".join(f"\n     {line}" for line in warnings))

    def it_holds_what_the_other_architecture_holds(self, other):
        mine, theirs = listing(self.deb), listing(other)
        check(mine == theirs, "files or modes differ: " +
              ", ".join(f"{path}: {mine.get(path)} / {theirs.get(path)}"
                        for path in sorted(set(mine) | set(theirs)) if mine.get(path) != theirs.get(path)))
        with tempfile.TemporaryDirectory(prefix="vermix-deb-other-") as other_root:
            run("dpkg-deb", "-x", other, other_root)
            same = 0
            for path, mode in sorted(mine.items()):
                if not mode.startswith("-") or path in EXECUTABLES:
                    continue
                with open(os.path.join(self.root, path), "rb") as a, open(os.path.join(other_root, path), "rb") as b:
                    check(a.read() == b.read(), f"{path} differs from {os.path.basename(other)}'s")
                same += 1
        return f"{len(mine)} entries; {same} files the same bytes as {os.path.basename(other)}'s"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("deb")
    parser.add_argument("--version", required=True)
    parser.add_argument("--web-address", required=True)
    parser.add_argument("--arch", help="the package's architecture (this machine's by default)")
    parser.add_argument("--emulator", help="runs the programs of another architecture (qemu-aarch64-static)")
    parser.add_argument("--same-as", metavar="OTHER_DEB", help="the package of another architecture")
    options = parser.parse_args()
    arch = options.arch or run("dpkg", "--print-architecture").strip()
    runner = Runner(f"deb ({arch})")
    with tempfile.TemporaryDirectory(prefix="vermix-deb-") as root:
        suite = Suite(options.deb, options.version, options.web_address, root, arch,
                      [options.emulator] if options.emulator else [])
        for case in (suite.it_holds_the_programs_their_settings_and_manuals,
                     suite.vermix_wayland_is_named_by_its_desktop_files,
                     suite.every_manual_page_renders,
                     suite.its_control_fields_are_right,
                     suite.its_copyright_file_is_machine_readable,
                     suite.every_program_is_hardened,
                     suite.lintian_finds_no_error):
            runner.case(case.__name__.replace("_", " "), case)
        if options.same_as:
            runner.case("it holds what the other architecture holds",
                        suite.it_holds_what_the_other_architecture_holds, options.same_as)
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
