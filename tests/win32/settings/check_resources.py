#!/usr/bin/env python3
"""Reads the resources back from a built vermix2001.scr (with icoutils'
wrestool) and checks them against what the saver and the display settings
rely on: every resource in language 1043; the two dialog templates control by
control and a layout a user can read and use; icon group 100 with its one 32 x 32 16-colour image; the DESCRIPTION
text; the version record's file description and its version numbers, which
must be the project's (VERSION, "1.0.0"); string 1 (the saver's name in the
display settings); the DPI-aware manifest; the three sounds.

    check_resources.py PATH/TO/vermix2001.scr VERSION

Prints one line per failed check and exits 1 when any failed.
"""
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

LANGUAGE = 1043
DESCRIPTION = "RAVOZIR : Plonkfeld"

WS_POPUP, WS_CHILD, WS_VISIBLE, WS_CAPTION = 0x80000000, 0x40000000, 0x10000000, 0x00C00000
WS_GROUP, WS_TABSTOP = 0x00020000, 0x00010000
DS_MODALFRAME, DS_SETFONT = 0x80, 0x40
BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTORADIOBUTTON = 0, 1, 9
SS_LEFT, SS_ICON = 0, 3
BUTTON, STATIC = 0x80, 0x82
# A template may name a system class or give its ordinal; both mean the same.
CLASS_ORDINALS = {"BUTTON": BUTTON, "STATIC": STATIC}

CHILD = WS_CHILD | WS_VISIBLE
OK = (BUTTON, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON)
PUSH = (BUTTON, CHILD | WS_TABSTOP | BS_PUSHBUTTON)
RADIO = (BUTTON, CHILD | WS_TABSTOP | BS_AUTORADIOBUTTON)
LABEL = (STATIC, CHILD | WS_GROUP | SS_LEFT)
ICON = (STATIC, CHILD | SS_ICON)
ANY_TEXT = object()  # our own wording: any non-empty text

DIALOG_STYLE = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT
assert DIALOG_STYLE == 0x80C000C0

# name: [(id, (class, style), text), ...] in template order, which is the
# tab order and, with WS_GROUP on each label, makes each option's two radio
# buttons one group.
DIALOGS = {
    "SETTINGS": [
        (-1, ICON, 100),
        (1, OK, "OK"),
        (2, PUSH, "Cancel"),
        (991, PUSH, "&About"),
        (702, LABEL, "Background:"),
        (101, RADIO, "Desktop"),
        (102, RADIO, "Black"),
        (703, LABEL, "Speed:"),
        (201, RADIO, "Normal"),
        (202, RADIO, "Turbo"),
        (704, LABEL, "Sound:"),
        (301, RADIO, "On"),
        (302, RADIO, "Off"),
    ],
    "ABOUTBOX": [
        (1, OK, "OK"),
        (3, PUSH, ">>"),
        (-1, ICON, 100),
        (701, LABEL, "v 2001"),
        (705, LABEL, ANY_TEXT),
        (705, LABEL, ANY_TEXT),
    ],
}

# The settings dialog's options, top to bottom: a label, and its two radio
# buttons side by side under it.
OPTION_ROWS = [(702, 101, 102), (703, 201, 202), (704, 301, 302)]
SETTINGS_BUTTONS = (1, 2, 991)  # one row, left to right, under the options

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def listing(path):
    """[(type, name, language)] as wrestool lists them; names and types are
    ints when numeric."""
    out = subprocess.run(["wrestool", "-l", path], check=True, capture_output=True, text=True).stdout
    entries = []
    for line in out.splitlines():
        fields = dict(re.findall(r"--(type|name|language)=('[^']*'|\S+)", line))
        entries.append(tuple(int(v) if v.isdigit() else v.strip("'") for v in
                             (fields["type"], fields["name"], fields["language"])))
    return entries


def extract(path, type_, name):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={type_}", f"--name={name}",
                           f"--language={LANGUAGE}", path], check=True, capture_output=True).stdout


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def align(self, n):
        self.at = (self.at + n - 1) // n * n

    def wstring(self):
        end = self.at
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        text = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return text

    def name_or_ordinal(self):
        if self.data[self.at:self.at + 2] == b"\xff\xff":
            self.at += 2
            return self.take("H")
        return self.wstring()


def parse_dialog(data):
    r = Reader(data)
    style, exstyle, count = r.take("IIH")
    rect = r.take("hhhh")
    menu, cls, title = r.name_or_ordinal(), r.name_or_ordinal(), r.wstring()
    font = (r.take("H"), r.wstring()) if style & DS_SETFONT else None
    controls = []
    for _ in range(count):
        r.align(4)
        cstyle, cexstyle = r.take("II")
        crect = r.take("hhhh")
        cid = r.take("h")
        ccls, text = r.name_or_ordinal(), r.name_or_ordinal()
        ccls = CLASS_ORDINALS.get(ccls.upper(), ccls) if isinstance(ccls, str) else ccls
        creation_data = r.take("H")
        r.at += creation_data
        controls.append((cid, (ccls, cstyle), text, crect, cexstyle))
    return style, exstyle, rect, menu, cls, title, font, controls


def check_dialog(path, name, expected_controls):
    style, exstyle, rect, menu, cls, title, font, controls = parse_dialog(extract(path, 5, name))
    check(style == DIALOG_STYLE, f"{name}: style {style:#x}, want {DIALOG_STYLE:#x}")
    check(exstyle == 0, f"{name}: extended style {exstyle:#x}")
    check(menu == "" and cls == "", f"{name}: menu {menu!r}, class {cls!r}")
    check(title == "Vermix2001", f"{name}: caption {title!r}")
    check(font == (8, "MS Sans Serif"), f"{name}: font {font}")
    check(len(controls) == len(expected_controls),
          f"{name}: {len(controls)} controls, want {len(expected_controls)}")
    for got, want in zip(controls, expected_controls):
        cid, kind, text, _, cexstyle = got
        wid, wkind, wtext = want
        label = f"{name} control {wid}"
        check(cid == wid, f"{label}: id {cid}")
        check(kind == wkind, f"{label}: class/style {kind[0]:#x}/{kind[1]:#x}, want {wkind[0]:#x}/{wkind[1]:#x}")
        if wtext is ANY_TEXT:
            check(isinstance(text, str) and text.strip() != "", f"{label}: empty text")
        else:
            check(text == wtext, f"{label}: text {text!r}, want {wtext!r}")
        check(cexstyle == 0, f"{label}: extended style {cexstyle:#x}")
    check_layout(name, rect, controls)
    return {cid: crect for cid, _, _, crect, _ in controls}


def check_layout(name, rect, controls):
    """What any layout of a dialog must give its user: every button and the
    icon wholly inside the dialog (a text may run past its edge and be cut
    off there), each text starting inside it, and no two controls on top of
    each other."""
    _, _, width, height = rect
    check(width > 0 and height > 0, f"{name}: size {width} x {height}")
    for cid, kind, _, (x, y, cx, cy), _ in controls:
        check(cx > 0 and cy > 0, f"{name} control {cid}: size {cx} x {cy}")
        text = kind[1] & 0xF == SS_LEFT and kind[0] == STATIC
        right = x + 1 if text else x + cx
        bottom = y + 1 if text else y + cy
        check(0 <= x and 0 <= y and right <= width and bottom <= height,
              f"{name} control {cid}: at {(x, y, cx, cy)}, not inside the dialog's {width} x {height}")
    for i, (first, _, _, a, _) in enumerate(controls):
        for second, _, _, b, _ in controls[i + 1:]:
            apart = a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or a[1] + a[3] <= b[1] or b[1] + b[3] <= a[1]
            check(apart, f"{name}: controls {first} at {a} and {second} at {b} overlap")


def check_settings_layout(at):
    """The settings dialog reads as three options, top to bottom, each a
    label over its two choices side by side, and its buttons in one row
    under them, OK first."""
    bottom_of_options = 0
    previous_row = -1
    for label, first, second in OPTION_ROWS:
        lx, ly, _, lh = at[label]
        (ax, ay, aw, ah), (bx, by, _, bh) = at[first], at[second]
        check(ay == by and ah == bh, f"SETTINGS: choices {first} and {second} are not in one row")
        check(ax + aw <= bx, f"SETTINGS: choice {first} is not left of {second}")
        check(ly + lh <= ay and lx <= ax, f"SETTINGS: label {label} is not over its choices")
        check(ly > previous_row, f"SETTINGS: option {label} is not below the one before")
        previous_row = ay
        bottom_of_options = max(bottom_of_options, ay + ah)
    buttons = [at[b] for b in SETTINGS_BUTTONS]
    check(len({(y, h) for _, y, _, h in buttons}) == 1, f"SETTINGS: buttons {SETTINGS_BUTTONS} are not in one row")
    check(all(a[0] + a[2] <= b[0] for a, b in zip(buttons, buttons[1:])),
          f"SETTINGS: buttons {SETTINGS_BUTTONS} are not left to right")
    check(buttons[0][1] >= bottom_of_options, "SETTINGS: the buttons are not under the options")


def check_icon(path, entries):
    data = extract(path, 14, 100)
    reserved, kind, count = struct.unpack_from("<HHH", data)
    if not check((reserved, kind, count) == (0, 1, 1), f"icon group 100: header {reserved, kind, count}"):
        return
    width, height, colours, _, planes, bits, size, image_id = struct.unpack_from("<BBBBHHIH", data, 6)
    check((width, height, colours, bits) == (32, 32, 16, 4),
          f"icon group 100: entry {width}x{height}, {colours} colours, {bits} bits")
    if not check((3, image_id, LANGUAGE) in entries, f"icon group 100: image {image_id} missing"):
        return
    image = extract(path, 3, image_id)
    check(len(image) == size, f"icon image {image_id}: {len(image)} bytes, group says {size}")
    header = struct.unpack_from("<IiiHH", image)
    check(header == (40, 32, 64, 1, 4), f"icon image {image_id}: bitmap header {header}")


def version_node(r, end):
    """(key, value bytes, children) of one VS_VERSIONINFO-style node."""
    start = r.at
    length, value_length, kind = r.take("HHH")
    key = r.wstring()
    r.align(4)
    size = value_length * 2 if kind == 1 else value_length
    value = r.data[r.at:r.at + size]
    r.at += size
    children = []
    while True:
        r.align(4)
        if r.at >= start + length or r.at >= end:
            break
        children.append(version_node(r, start + length))
    r.at = start + length
    return key, kind, value, children


def check_version(path, version):
    data = extract(path, 16, 1)
    key, _, fixed, children = version_node(Reader(data), len(data))
    check(key == "VS_VERSION_INFO", f"version: root {key!r}")
    check(struct.unpack_from("<I", fixed)[0] == 0xFEEF04BD, "version: no fixed file info")
    strings = {}
    translations = []
    for name, _, value, nodes in children:
        if name == "StringFileInfo":
            for table, _, _, pairs in nodes:
                for k, _, v, _ in pairs:
                    strings[(table, k)] = v.decode("utf-16-le").rstrip("\0")
        elif name == "VarFileInfo":
            for k, _, v, _ in nodes:
                if k == "Translation":
                    translations.append(struct.unpack_from("<HH", v))
    check(strings.get(("041304B0", "FileDescription")) == DESCRIPTION,
          f"version: file description {strings.get(('041304B0', 'FileDescription'))!r}")
    check((0x0413, 1200) in translations, f"version: translations {translations}")
    # Explorer's properties and Add/Remove Programs show these.
    quad = version + ".0"
    for name in ("FileVersion", "ProductVersion"):
        check(strings.get(("041304B0", name)) == quad, f"version: {name} {strings.get(('041304B0', name))!r}, not {quad}")
    numbers = [int(part) for part in quad.split(".")]
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    packed = [(numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]]
    check([file_ms, file_ls] == packed, f"version: fixed file version {file_ms:#x} {file_ls:#x}")
    check([product_ms, product_ls] == packed, f"version: fixed product version {product_ms:#x} {product_ls:#x}")


def check_string_one(path):
    r = Reader(extract(path, 6, 1))  # block 1 holds strings 0 to 15
    texts = []
    for _ in range(16):
        n = r.take("H")
        texts.append(r.data[r.at:r.at + 2 * n].decode("utf-16-le"))
        r.at += 2 * n
    check(texts[1] == "Vermix2001", f"string 1: {texts[1]!r}")


def check_manifest(path):
    root = ElementTree.fromstring(extract(path, 24, 1))
    # Per-monitor aware (V2 where the system knows it), so that every monitor
    # gets one screen pixel per pixel whatever its scale; the older element
    # for systems before Windows 10.
    aware = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAware")]
    check(aware == ["true/pm"], f"manifest: dpiAware {aware}")
    awareness = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAwareness")]
    check(awareness == ["PerMonitorV2, PerMonitor"], f"manifest: dpiAwareness {awareness}")


def main():
    path, version = sys.argv[1], sys.argv[2]
    entries = listing(path)
    for type_, name, language in entries:
        check(language == LANGUAGE, f"resource type {type_} name {name}: language {language}")
    required = [(5, "SETTINGS"), (5, "ABOUTBOX"), (14, 100), (10, "DESCRIPTION"), (16, 1), (6, 1), (24, 1),
                ("WAVE", 701), ("WAVE", 702), ("WAVE", 703)]
    present = {(t, n) for t, n, _ in entries}
    for item in required:
        check(item in present, f"resource type {item[0]} name {item[1]} missing")
    if failures:
        report()
    placed = {name: check_dialog(path, name, expected) for name, expected in DIALOGS.items()}
    check_settings_layout(placed["SETTINGS"])
    check_icon(path, entries)
    description = extract(path, 10, "DESCRIPTION")
    check(description == DESCRIPTION.encode("utf-16-le"), f"DESCRIPTION: {description!r}")
    check_version(path, version)
    check_string_one(path)
    check_manifest(path)
    report()


def report():
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("resources ok")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
