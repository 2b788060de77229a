#!/usr/bin/env python3
"""Puts the web site together in one folder of static files.

Usage: make_site.py --out DIR --source SITE_SOURCES --module vermix.js
                    --picture PNG --sounds sounds.json --licence LICENSE [NOTICE...]
                    --icon ICO --version X.Y.Z [--release DIST]

The page, its style and script, the module, the saver's icon, the sample
desktop picture and the three sounds, each picture and sound inside a script so that the page
also works opened from disk (where a browser lets a page run its
neighbouring scripts but not read its neighbouring files). With --release,
a folder holding the release files and their SHA256SUMS, those files are
checked against their sums, copied beside the page and listed in its
downloads section; without it, or when the folder holds no SHA256SUMS, the
section says how to make them.

DIR is made afresh each time; a DIR that exists and was not made by this
script is refused rather than emptied.
"""

import argparse
import base64
import hashlib
import html
import json
import os
import re
import shutil
import sys

MARK = ".vermix-site"


def fail(message):
    print(f"make_site.py: {message}", file=sys.stderr)
    sys.exit(1)


def data_script(variable, value):
    return f"window.{variable} = {json.dumps(value)};\n"


def size_text(size):
    if size >= 1 << 20:
        return f"{size / (1 << 20):.1f} MiB"
    return f"{max(1, round(size / 1024))} KiB"


def what_for(name):
    if name.endswith("-setup.exe"):
        return "Windows: an installer (unsigned)"
    if name.endswith("-windows.zip"):
        return "Windows: both savers (32- and 64-bit), a README.txt and LICENSE.txt"
    deb = re.fullmatch(r"vermix_[^_]+_([a-z0-9]+)\.deb", name)
    if deb:
        return (f"Debian 12 ({deb.group(1)}): vermix for XScreenSaver, vermix-wayland for Wayland, "
                "vermix-render, their manual pages")
    return ""


def release_files(release):
    """[(name, size, sha256)] from DIST/SHA256SUMS, each file checked; None without a SHA256SUMS."""
    sums = os.path.join(release, "SHA256SUMS")
    if not os.path.isfile(sums):
        return None
    files = []
    with open(sums, encoding="utf-8") as listing:
        for number, line in enumerate(listing, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            match = re.fullmatch(r"([0-9a-f]{64}) [ *]([^/\\]+)", line)
            if not match:
                fail(f"{sums}:{number}: not a line of sha256sum's output: {line!r}")
            digest, name = match.groups()
            path = os.path.join(release, name)
            if not os.path.isfile(path):
                fail(f"{sums} lists {name}, which is not in {release}")
            digest_of = hashlib.sha256()
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    digest_of.update(block)
            actual = digest_of.hexdigest()
            if actual != digest:
                fail(f"{path} does not match its line in SHA256SUMS")
            files.append((name, os.path.getsize(path), digest))
    return files


def downloads_section(files):
    if not files:
        return ("  <p>No release files are published with this copy of the page. They are made on Debian 12 "
                "by one command, <code>bash scripts/package.sh</code>, into <code>build/release/dist/</code>; "
                "build the site again after it (<code>bash scripts/site.sh</code>) and they are linked here.</p>")
    rows = []
    for name, size, digest in files:
        link = html.escape(name)
        rows.append(f"    <tr><td><a href=\"{link}\" download>{link}</a></td><td>{html.escape(what_for(name))}</td>"
                    f"<td>{size_text(size)}</td><td class=\"checksum\">{digest}</td></tr>")
    rows.append("    <tr><td><a href=\"SHA256SUMS\">SHA256SUMS</a></td><td>the SHA-256 checksums of the files "
                "above</td><td></td><td></td></tr>")
    return ("  <table>\n    <thead><tr><th>File</th><th>For</th><th>Size</th><th>SHA-256</th></tr></thead>\n"
            "    <tbody>\n" + "\n".join(rows) + "\n    </tbody>\n  </table>")


def fresh_folder(out):
    if os.path.exists(out):
        if os.listdir(out) and not os.path.exists(os.path.join(out, MARK)):
            fail(f"{out} holds files this script did not make: not emptying it")
        shutil.rmtree(out)
    os.makedirs(out)
    open(os.path.join(out, MARK), "w").close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--source", required=True, help="the folder of index.html, style.css and page.js")
    parser.add_argument("--module", required=True)
    parser.add_argument("--picture", required=True)
    parser.add_argument("--sounds", required=True)
    # The licence, then the notices of others' parts the module holds:
    # LICENSE.txt is all of them, one after another.
    parser.add_argument("--licence", required=True, nargs="+")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--release", default="")
    args = parser.parse_args()

    files = release_files(args.release) if args.release and os.path.isdir(args.release) else None
    fresh_folder(args.out)
    out = lambda name: os.path.join(args.out, name)  # noqa: E731

    with open(os.path.join(args.source, "index.html"), encoding="utf-8") as f:
        page = f.read()
    page = page.replace("{{VERSION}}", html.escape(args.version)).replace("{{DOWNLOADS}}", downloads_section(files))
    left = re.findall(r"\{\{[A-Z_]+\}\}", page)
    if left:
        fail(f"index.html: nothing fills {', '.join(left)}")
    with open(out("index.html"), "w", encoding="utf-8") as f:
        f.write(page)
    for name in ("style.css", "page.js"):
        shutil.copyfile(os.path.join(args.source, name), out(name))
    shutil.copyfile(args.module, out("vermix.js"))
    with open(out("LICENSE.txt"), "wb") as licence:
        for name in args.licence:
            with open(name, "rb") as part:
                licence.write(part.read())
    shutil.copyfile(args.icon, out("favicon.ico"))

    with open(args.picture, "rb") as f:
        picture = "data:image/png;base64," + base64.b64encode(f.read()).decode()
    with open(out("picture.js"), "w") as f:
        f.write("// The page's own desktop picture.\n" + data_script("vermixPicture", picture))

    with open(args.sounds, encoding="utf-8") as f:
        listing = json.load(f)
    sounds = {}
    for sound in listing["sounds"]:
        with open(os.path.join(os.path.dirname(args.sounds), sound["file"]), "rb") as f:
            sounds[str(sound["number"])] = base64.b64encode(f.read()).decode()
    with open(out("sounds.js"), "w") as f:
        f.write("// The saver's three looping sounds, WAVE files by number; loaded only when Sound is on.\n" +
                data_script("vermixSounds", sounds))

    for name, _, _ in files or []:
        shutil.copyfile(os.path.join(args.release, name), out(name))
    if files:
        shutil.copyfile(os.path.join(args.release, "SHA256SUMS"), out("SHA256SUMS"))


if __name__ == "__main__":
    main()
