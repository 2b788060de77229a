#!/usr/bin/env python3
"""Writes the page of measured figures from a report of measure-all.sh.

    measured-page.py REPORT PAGE     the page for REPORT, written to PAGE
    measured-page.py --check PAGE    exit code 1 unless PAGE is what its own
                                     report gives (the report the page names)

The page's text is docs/measured.md.in. Every figure in it is a placeholder,
{{name}}, filled from the report here, so that a page and the run it shows
cannot disagree. A part of the template that shows one section of the report
stands between "<!-- if SECTION -->" and "<!-- end -->" lines (with an
optional "<!-- else -->"): a section the run left out, or whose commands
failed, shows its else part, or a line saying so.

The template's links are relative to docs/; written anywhere else (the build
tree's measure folder, say), the page's links are made relative to there.
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TEMPLATE = os.path.join(ROOT, "docs", "measured.md.in")
HEADER = "<!-- Written by scripts/benchmarks/measure-all.sh from {report}: change docs/measured.md.in, not this page. -->"


class Missing(Exception):
    """A figure the template needs is not in the report's section."""


def sections(text):
    """The report's head (lines before the first section) and its sections by name."""
    head, found, name = [], {}, None
    for line in text.splitlines():
        m = re.match(r"== ([\w-]+): ", line)
        if m:
            name = m.group(1)
            found[name] = [line]
        elif line.startswith(("Load average at the end", "The whole run took", "FAILED: ")):
            head.append(line)
        elif name is None:
            head.append(line)
        else:
            found[name].append(line)
    return head, {k: "\n".join(v) for k, v in found.items()}


def find(pattern, text, what):
    m = re.search(pattern, text, re.M)
    if not m:
        raise Missing(what)
    return m


def seconds(pattern, text, what):
    """A time in seconds the report gives with decimals, whole."""
    return f"{float(find(pattern, text, what).group(1)):.0f}"


def mb(kb):
    return f"{int(kb) / 1000:.0f} MB"


def ms(value, unit):
    """A Google Benchmark time in ms, as the report prints it or from µs."""
    v = float(value)
    return f"{v:g} ms" if unit == "ms" else f"{v / 1000:.3f} ms"


def head_figures(head):
    h = "\n".join(head)
    f = {}
    for key, label in (("date", "Date"), ("commit", "Commit"), ("cpu", "CPU"), ("memory", "Memory"),
                       ("system", "System"), ("wine", "Wine")):
        f[key] = find(rf"^{label}:\s+(.*)$", h, label).group(1)
    f["day"] = f["date"].split()[0]
    f["load_start"] = find(r"^Load average at the start: (\S+)", h, "load at the start").group(1)
    m = re.search(r"^Load average at the end: (\S+)", h, re.M)
    f["load_end"] = m.group(1) if m else "?"
    m = re.search(r"^The whole run took (\d+) min", h, re.M)
    f["run_minutes"] = m.group(1) if m else "?"
    f["quick"] = "QUICK run" in h
    return f


def core(s):
    f = {}
    for key, size in (("texture_512", "512/384"), ("texture_1024", "1024/768")):
        m = find(rf"BM_BuildTexture/{size}_median\s+([\d.]+) (ms|us)", s, f"BuildTexture {size}")
        f[key] = ms(m.group(1), m.group(2))
    for key, warmup in (("tick_young", "250"), ("tick_full", "15000")):
        m = find(rf"BM_TurboTick/warmup_ticks:{warmup}/\S+_median\s+([\d.]+) (ms|us).*mean_trail=([\d.]+)",
                 s, f"TurboTick after {warmup} ticks")
        f[key] = ms(m.group(1), m.group(2))
        f[key + "_trail"] = f"{float(m.group(3)):.1f}"
    f["reps"] = find(r"medians of (\d+) repetitions", s, "repetitions").group(1)
    return f


def render(s):
    f = {}
    for key, what in (("small", r"1920x1080, 100 ticks"), ("long", r"1920x1080, 20000 Turbo ticks"),
                      ("animation", r"README's animation")):
        m = find(rf"^\s*{what}.*: (\d+) kB peak, ([\d.]+) s", s, what)
        f[key + "_peak"], f[key + "_time"] = mb(m.group(1)), m.group(2) + " s"
    m = find(r"the animation: (\d+) kB \(\d+ bytes\), (the same bytes as|NOT the same as)", s, "the animation's size")
    f["animation_size"] = m.group(1) + " kB"
    f["animation_same"] = "the same bytes as" if m.group(2) == "the same bytes as" else "not the same bytes as"
    return f


def x11(s):
    f = {}
    for key, label in (("normal_start", r"vermix normal, 40 ms ticks, first"),
                       ("normal_full", r"vermix normal, 512 crawlers"),
                       ("turbo_start", r"vermix turbo, 40 ms ticks, first"),
                       ("turbo_full", r"vermix turbo, 512 crawlers"),
                       ("popsquares", r"popsquares \(XScreenSaver\)"),
                       ("slidescreen", r"slidescreen \(XScreenSaver\)")):
        m = find(rf"^\s*{label}.*?\s([\d.]+)%\s+([\d.]+)%", s, label)
        f[key], f[key + "_server"] = m.group(1) + " %", m.group(2) + " %"
    ticks = re.findall(r"per tick, measured flat out\s+([\d.]+) ms\s+([\d.]+) ms", s)
    if len(ticks) != 2:
        raise Missing("the two per-tick lines")
    for key, (client, server) in zip(("normal", "turbo"), ticks):
        f[key + "_tick"], f[key + "_tick_server"] = f"{float(client):.2f} ms", f"{float(server):.2f} ms"
    f["turbo_tick_flat"] = float(ticks[1][0])
    return f


def wine_cpu(s):
    f = {}
    m = find(r"vermix -turbo -root, scaled.*?([\d.]+) %\s+([\d.]+) %.*flat out at (\d+) ticks", s, "vermix's line")
    f["vermix"], f["vermix_xvfb"], f["vermix_rate"] = m.group(1) + " %", m.group(2) + " %", m.group(3)
    m = find(r"vermix2001.scr /s under Wine.*?([\d.]+) %\s+([\d.]+) %\s+([\d.]+) %", s, "the saver's line")
    f["saver"], f["saver_xvfb"], f["saver_wineserver"] = (g + " %" for g in m.groups())
    f["span"] = find(r"CPU over (\d+) s", s, "the span").group(1)
    return f


def display_off(s):
    f = {}
    for arch in ("x86_64", "i686"):
        part = find(rf"Xvfb, {arch};[^\n]*\n(?:.*\n){{1}}.*display on.*\n.*display reported off.*", s, arch).group(0)
        for key, label in (("on", "display on"), ("off", "display reported off")):
            m = find(rf"{label}\s+([\d.]+) %\s+([\d.]+) %\s+([\d.]+) %\s+(\d+)", part, f"{arch} {label}")
            for i, name in enumerate(("saver", "xvfb", "wineserver")):
                f[f"{arch}_{key}_{name}"] = m.group(i + 1) + " %"
            f[f"{arch}_{key}_ticks"] = m.group(4)
    f["span"] = find(r"CPU over (\d+) s", s, "the span").group(1)
    return f


def soak(s):
    f = {}
    for arch in ("i686", "x86_64"):
        m = find(rf"ok\s+soak {arch}: starts and stops.*?: (\d+) cycles in (\d+) s, ([\d.]+) s each \(longest ([\d.]+) s\)",
                 s, f"{arch} starts and stops")
        f[f"{arch}_cycles"], f[f"{arch}_time"], f[f"{arch}_each"], f[f"{arch}_longest"] = m.groups()
        m = find(rf"ok\s+soak {arch}: turbo memory stays flat.*?Turbo, (\d+) s: resident (\d+) kB after (\d+) s,"
                 rf" at most (\d+) kB", s, f"{arch} memory")
        f["turbo_seconds"] = m.group(1)
        f[f"{arch}_rss"], f[f"{arch}_after"], f[f"{arch}_rss_max"] = m.group(2) + " kB", m.group(3), m.group(4) + " kB"
    return f


def turbo_soak(s):
    f = {}
    for key, name in (("vermix", "vermix"), ("x86_64", "saver-x86_64"), ("i686", "saver-i686")):
        m = find(rf"^\s*{name}: .*?([\d.]+) min of Turbo.*Resident memory ([\d.]+) MB at ([\d.]+) min, at most ([\d.]+) MB"
                 rf" after \(([+-][\d.]+) MB.*CPU per tick \(([^)]*)\) ([\d.]+) to ([\d.]+) ms, median ([\d.]+) ms",
                 s, name)
        minutes, rss, at, rss_max, grew, how, low, high, median = m.groups()
        f["minutes"], f["whole_after"] = f"{float(minutes):g}", f"{float(at):g}"
        f[key + "_rss"], f[key + "_rss_max"], f[key + "_grew"] = rss + " MB", rss_max + " MB", grew + " MB"
        f[key + "_tick"] = f"{float(median):.2f} ms"
        f[key + "_range"] = f"{float(low):.2f}–{float(high):.2f} ms"
        f[key + "_how"] = "measured from its ticks" if how == "measured" else how
        f[key + "_median"] = float(median)
    f["saver_vs_vermix"] = f"{f['x86_64_median'] / f['vermix_median']:.1f}"
    return f


def wayland(s):
    f = {}
    m = find(r"(\d+) s at each program's own", s, "the span")
    f["span"] = m.group(1)
    for key, label in (("vermix", r"vermix -turbo -root \(Xvfb\)"), ("wayland", r"vermix-wayland -turbo \(sway\)")):
        m = find(rf"^\s*{label}\s+([\d.]+)%\s+([\d.]+) ms\s+([\d.]+)%\s+([\d.]+) ms", s, label)
        f[key], f[key + "_server"] = m.group(1) + " %", m.group(3) + " %"
        f[key + "_t"], f[key + "_server_t"] = float(m.group(2)), float(m.group(4))
        f[key + "_tick"], f[key + "_server_tick"] = f"{float(m.group(2)):.2f} ms", f"{float(m.group(4)):.2f} ms"
    ticks = find(r"ticks in the span: (\d+) (\d+)", s, "the ticks").groups()
    f["ticks"] = ticks[0] if ticks[0] == ticks[1] else f"{ticks[0]} and {ticks[1]}"
    f["vermix_both"] = f"{f['vermix_t'] + f['vermix_server_t']:.2f} ms"
    f["wayland_both"] = f"{f['wayland_t'] + f['wayland_server_t']:.2f} ms"
    ratio, more = f["wayland_t"] / f["vermix_t"], f["wayland_t"] - f["vermix_t"]
    f["ratio"] = f"{ratio:.2f}"
    f["verdict"] = (f"it meets it: {ratio:.2f} times `vermix`'s time a tick" if ratio <= 1 else
                    f"it misses it: it costs {ratio:.2f} times as much, {more:.2f} ms more a tick")
    return f


def desktops(s):
    f = {"span": find(r"(\d+) s at each program's own", s, "the span").group(1)}
    for key, label in (("vermix", r"vermix -turbo -root \(Xvfb\)"), ("mutter", r"vermix-wayland -turbo \(Mutter\)"),
                       ("kwin", r"vermix-wayland -turbo \(KWin\)")):
        m = find(rf"^\s*{label}\s+([\d.]+)%\s+([\d.]+) ms\s+([\d.]+)%\s+([\d.]+) ms", s, label)
        f[key], f[key + "_server"] = m.group(1) + " %", m.group(3) + " %"
        f[key + "_tick"], f[key + "_server_tick"] = f"{float(m.group(2)):.2f} ms", f"{float(m.group(4)):.2f} ms"
        f[key + "_both"] = f"{float(m.group(2)) + float(m.group(4)):.2f} ms"
        f[key + "_t"] = float(m.group(2))
    ticks = find(r"ticks in the span: (\d+) (\d+) (\d+)", s, "the ticks").groups()
    f["ticks"] = ticks[0] if len(set(ticks)) == 1 else ", ".join(ticks)
    for key in ("mutter", "kwin"):
        f[key + "_ratio"] = f"{f[key + '_t'] / f['vermix_t']:.2f}"
    m = find(r"versions: mutter (\S+), kwin (\S+)", s, "the compositors' versions")
    f["mutter_version"], f["kwin_version"] = m.groups()
    return f


def web(s):
    f = {}
    m = find(r"\((\d+) rounds? of (\d+) runs of (\d+) ticks, in turns; the browser \S+?/(\S+)\)", s, "the rounds")
    rounds, f["reps"], f["ticks"], f["chromium"] = m.groups()
    f["rounds"] = f"{rounds} round{'' if rounds == '1' else 's'}"
    for key, label in (("native", r"native \(vermix_bench\)"), ("core", "browser, core"),
                       ("page", "browser, the page's whole tick")):
        m = find(rf"^\s*{label}\s+CPU median\s+(\d+) µs, fastest\s+(\d+)\s+wall median\s+(\d+) µs", s, label)
        f[key], f[key + "_fastest"], f[key + "_wall"] = (g + " µs" for g in m.groups())
    ratio = float(find(r"browser / native, CPU time: ([\d.]+)", s, "the browser's ratio").group(1))
    f["ratio"] = f"{ratio:.2f}"
    f["verdict"] = f"{'within' if ratio <= 1.5 else 'over'} the target of at most 1.5"
    f["page_ratio"] = find(r"the page's whole tick / native, CPU time: ([\d.]+)", s, "the page's ratio").group(1)
    m = find(r"^\s*in all: (\d+) bytes, (\d+) with gzip -9", s, "the site's size")
    raw, squeezed = int(m.group(1)), int(m.group(2))
    f["site"], f["site_raw"] = f"{squeezed / 1000:.0f} KB", f"{raw / 1000:.0f} KB"
    f["size_verdict"] = f"{'under' if squeezed < 400_000 else 'over'} the target of 400 KB"
    module = int(find(r"^\s*vermix\.js\s+\d+ bytes\s+gzip -9\s+(\d+)", s, "the module").group(1))
    f["module"] = f"{module / 1000:.0f} KB"
    m = find(r"sounds.js, fetched only when Sound is on: (\d+) bytes, (\d+) with gzip -9", s, "the sounds")
    f["sounds_raw"], f["sounds"] = (f"{int(g) / 1000:.0f} KB" for g in m.groups())
    return f


def release(s):
    f = {}
    m = find(r"components page: 64-bit Windows (\d+) KiB, ([\d.]+ MiB)\s+\(both savers and the licence\); 32-bit Windows"
             r" (\d+) KiB \(the savers: x86_64 (\d+) KiB,\s+i686 (\d+) KiB; the licence (\d+) KiB\)", s, "the sizes")
    f["setup_64"], f["setup_64_mib"], f["setup_32"], f["scr_x64"], f["scr_x86"], f["licence"] = m.groups()
    m = find(r"scripts/package.sh\s+\((\d+) min (\d+) s\)", s, "package.sh's time")
    f["package_time"] = f"{60 * int(m.group(1)) + int(m.group(2))} s"
    quick = "--quick: the installer tests" in s
    f["quick"] = quick
    if not quick:
        for arch, key in (("i686", "arp_32"), ("x86_64", "arp_64")):
            f[key] = find(rf"installer {arch}: .*EstimatedSize (\d+) KiB", s, f"{arch} EstimatedSize").group(1)
        for arch, key in (("i686", "installer_32_s"), ("x86_64", "installer_64_s")):
            f[key] = seconds(rf"package_windows_installer_{arch} \.+\s+Passed\s+([\d.]+) sec", s, arch)
        m = find(r"rebuilt in another folder: configure (\d+) s, build (\d+) s, release files (\d+) s", s, "the rebuild")
        f["rebuild_configure"], f["rebuild_build"], f["rebuild_files"] = m.groups()
        f["reproducible_s"] = seconds(r"package_reproducible \.+\s+Passed\s+([\d.]+) sec", s, "the rebuild test")
    f["package_tests_s"] = seconds(r"Total Test time \(real\) =\s+([\d.]+) sec", s, "the tests' time")
    return f


def hardening(s):
    f = {}
    rows = re.findall(r"^\s*round (\d+), (\S+):\s*\n(?:.*\n)*?.*warmup_ticks:250\S*_median\s+([\d.]+) us"
                      r"(?:.*\n)*?.*warmup_ticks:15000\S*_median\s+([\d.]+) us", s, re.M)
    if not rows:
        raise Missing("the rounds")
    with_, without = [r for r in rows if not r[1].endswith("-no-hardening")], [r for r in rows if r[1].endswith("-no-hardening")]
    if not with_ or not without:
        raise Missing("both builds")

    def span(values):
        lo, hi = min(values), max(values)
        return f"{lo:g} µs" if lo == hi else f"{lo:g}–{hi:g} µs"
    f["with_young"], f["with_full"] = span([float(r[2]) for r in with_]), span([float(r[3]) for r in with_])
    f["without_young"], f["without_full"] = span([float(r[2]) for r in without]), span([float(r[3]) for r in without])
    f["rounds"] = str(len(with_))
    return f


def arm64(s):
    f = {}
    for key, what in (("young", "young trails"), ("full", "full trails")):
        m = find(rf"Turbo tick, {what} .*: native ([\d.]+) ms, arm64 under qemu \(emulated\) ([\d.]+) ms, ([\d.]+) times",
                 s, f"the Turbo tick, {what}")
        f["native_" + key], f["emulated_" + key] = m.group(1) + " ms", m.group(2) + " ms"
        f["ratio_" + key] = m.group(3)
    f["rounds"] = str(len(re.findall(r"^\s*round \d+$", s, re.M)))
    f["qemu"] = find(r"^\s*arm64:\s+qemu-aarch64 version (\S+)", s, "qemu's version").group(1)
    return f


def latency(s):
    rows = []
    for m in re.finditer(r"^\s*([^:\n]+?): (.+?): median ([^,]+), (.+?) over (\d+) \(target (.+?): (met|MISSED)\)$", s, re.M):
        where, what, median, spread, times, target, met = m.groups()
        spread = spread.removeprefix("at most ")
        rows.append(f"| {where or ''} | {what} | {median} | {spread} | {times} | {target} | {met} |")
    if not rows:
        raise Missing("the figures")
    return {"table": "\n".join(rows)}


def fuzz(s):
    lines = [line.strip() for line in s.splitlines() if re.match(r"\s+(target|[a-z_]+ +[0-9?])", line)]
    if not lines:
        raise Missing("the targets")
    return {"table": "\n".join(lines)}


EXTRACT = {"core": core, "render": render, "x11": x11, "wine-cpu": wine_cpu, "display-off": display_off,
           "soak": soak, "turbo-soak": turbo_soak, "wayland": wayland, "desktops": desktops, "web": web,
           "latency": latency, "release": release,
           "arm64": arm64, "hardening": hardening, "fuzz": fuzz}


def figures(text):
    """Every figure of the report, by "section.name", and the sections it has whole."""
    head, found = sections(text)
    values = {f"run.{k}": v for k, v in head_figures(head).items()}
    whole, failed = set(), {}
    for name, body in found.items():
        if name not in EXTRACT:
            continue  # a section this page does not show (yet)
        if re.search(r"^\s+(FAILED|TIMED OUT)|^\s+missing ", body, re.M):
            failed[name] = "its commands failed in this run"
            continue
        try:
            values.update({f"{name}.{k}": v for k, v in EXTRACT[name](body).items()})
            whole.add(name)
        except Missing as e:
            failed[name] = f"the report lacks {e}"
    # Blocks of the template shown by the kind of run rather than by a section.
    if values["run.quick"]:
        whole.add("quick")
    if "release" in whole and not values["release.quick"]:
        whole.add("full-release")
    # Figures drawn from two sections.
    if {"x11", "wayland"} <= whole:
        values["x11.slower_paced"] = f"{values['wayland.vermix_t'] / values['x11.turbo_tick_flat']:.1f}"
    return values, whole, failed


def fill(template, values, whole, failed):
    out, blocks = [], []  # for each if-block we are in: [its sections, shown, had an else]

    def shown():
        return all(block[1] for block in blocks)
    for line in template.splitlines():
        mark = line.strip()
        m = re.fullmatch(r"<!-- if ([\w-]+(?: and [\w-]+)*) -->", mark)
        if m:
            names = m.group(1).split(" and ")
            blocks.append([names, all(n in whole for n in names), False])
        elif mark == "<!-- else -->":
            blocks[-1][1:] = [not blocks[-1][1], True]
        elif mark == "<!-- end -->":
            names, was_shown, had_else = blocks.pop()
            absent = [n for n in names if n in EXTRACT and n not in whole]
            if absent and not had_else and shown():
                why = "; ".join(f"{n}: {failed.get(n, 'not measured in this run')}" for n in absent)
                out.append(f"*Not in this run ({why}).*")
        elif shown():
            def value(m):
                if m.group(1) not in values:
                    raise SystemExit(f"measured-page.py: the template asks for {m.group(0)}, which the report does not give")
                return str(values[m.group(1)])
            out.append(re.sub(r"\{\{([\w.-]+)\}\}", value, line))
    if blocks:
        raise SystemExit("measured-page.py: an <!-- if --> without its <!-- end --> in the template")
    return "\n".join(out) + "\n"


def relink(page, where):
    """The template's relative links, made relative to the folder the page goes to."""
    docs = os.path.join(ROOT, "docs")
    if os.path.abspath(where) == docs:
        return page

    def move(m):
        target = m.group(2)
        if re.match(r"[a-z]+:|#", target):
            return m.group(0)
        path, _, anchor = target.partition("#")
        moved = os.path.relpath(os.path.join(docs, path), where)
        return f"{m.group(1)}({moved}{'#' + anchor if anchor else ''})"
    return re.sub(r"(\]|\[[^\]]*\])\(([^)\s]+)\)", move, page)


def page_for(report_path, page_path):
    with open(report_path, encoding="utf-8") as f:
        values, whole, failed = figures(f.read())
    where = os.path.dirname(os.path.abspath(page_path))
    # Like every link of the template, the report's is written relative to docs/.
    values["run.report"] = os.path.relpath(os.path.abspath(report_path), os.path.join(ROOT, "docs"))
    values["run.report_name"] = os.path.basename(report_path)
    with open(TEMPLATE, encoding="utf-8") as f:
        template = f.read()
    page = fill(template, values, whole, failed)
    return HEADER.format(report=os.path.relpath(os.path.abspath(report_path), where)) + "\n" + relink(page, where)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", metavar="PAGE", help="check that PAGE is what its own report gives")
    ap.add_argument("report", nargs="?")
    ap.add_argument("page", nargs="?")
    args = ap.parse_args()
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            text = f.read()
        m = re.match(re.escape(HEADER).replace(r"\{report\}", "(.+?)"), text)
        if not m:
            print(f"{args.check}: its first line does not name the report it was written from", file=sys.stderr)
            return 1
        report = os.path.join(os.path.dirname(args.check), m.group(1))
        if text != page_for(report, args.check):
            print(f"{args.check} is not what {report} gives: write it again with\n"
                  f"  bash scripts/benchmarks/measure-all.sh --page-from {os.path.relpath(report)}", file=sys.stderr)
            return 1
        print(f"{args.check}: as {report} gives it")
        return 0
    if not args.report or not args.page:
        ap.error("give REPORT and PAGE, or --check PAGE")
    page = page_for(args.report, args.page)
    with open(args.page, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
