#!/usr/bin/env python3
"""Every relative link of README, CHANGELOG, CONTRIBUTING and docs/*.md leads
somewhere: to a file or folder of the tree and, with #anchor, to a heading
of that page, as a code host names its headings. Links out of the tree
(https:, mailto:) are not followed.

    links_test.py ROOT
"""
import glob
import os
import re
import sys


def slug(heading):
    """The anchor a code host gives a heading: lower case, markup and
    punctuation dropped, spaces made hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def prose(text):
    """The text outside fenced code blocks and inline code, which hold no links."""
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "", text)


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"^```.*?^```", "", f.read(), flags=re.S | re.M)
    found, seen = set(), {}
    for heading in re.findall(r"^#{1,6} +(.+?) *#*$", text, re.M):
        s = slug(heading)
        n = seen.get(s, 0)
        seen[s] = n + 1
        found.add(s if n == 0 else f"{s}-{n}")
    return found


def links(path):
    with open(path, encoding="utf-8") as f:
        text = prose(f.read())
    yield from re.findall(r"\]\(([^)\s]+)\)", text)
    yield from re.findall(r"<(?:img|a)\b[^>]*?(?:src|href)=\"([^\"]+)\"", text)


def main():
    root = os.path.abspath(sys.argv[1])
    pages = [os.path.join(root, name) for name in ("README.md", "CHANGELOG.md", "CONTRIBUTING.md")]
    pages += sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    broken = []
    for page in pages:
        if not os.path.exists(page):
            broken.append(f"{os.path.relpath(page, root)}: missing")
            continue
        for link in links(page):
            if re.match(r"[a-z]+:", link):
                continue
            target, _, anchor = link.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            shown = f"{os.path.relpath(page, root)}: ({link})"
            if os.path.relpath(where, root).startswith(".."):
                broken.append(f"{shown} leads out of the tree")
            elif not os.path.exists(where):
                broken.append(f"{shown} leads to no file")
            elif anchor and (not where.endswith(".md") or anchor not in anchors(where)):
                broken.append(f"{shown}: no heading #{anchor} in {os.path.relpath(where, root)}")
    for line in broken:
        print(line)
    print(f"{len(pages)} pages, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
