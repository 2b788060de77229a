#!/usr/bin/env python3
"""The web page's two figures, measured in one run on this machine.

1. A Turbo tick at 1024x768 with the whole colony (512 crawlers), in
   headless Chromium, against the same tick of the native vermix_bench
   (BM_TurboTick after 250 warm-up ticks). Both are timed in turns, ROUNDS
   times, each round REPS runs of 500 ticks, in the CPU time of the thread
   that ticks (the benchmark's CPU time natively; the page's main thread's,
   from the DevTools protocol's ThreadTime, in the browser), which other
   work on the machine hardly changes; the wall time is given beside it.
   The browser's figures come from bench/web_tick.html: "core" is the tick
   as vermix_bench times it, "page" the page's whole tick (the written
   pixels made opaque, the changed areas put on a canvas). The target: the
   core's tick in the browser at most 1.5 times the native one.
2. The site's size before the sounds (page, style, script, module, picture,
   icon, licence), each file compressed as a server sends it: gzip -9, and brotli
   where the brotli program is installed. The target: under 400 KB.

Usage: scripts/benchmarks/web-tick.py [--rounds N] [--reps N] [--no-build]
                                      [--native DIR] [--web DIR] [--compare DIR]

Builds vermix_bench in DIR (--native, build/release) and the site and the
web benchmark in --web (build/web, configured with emcmake as
scripts/site.sh does), unless --no-build. --compare times a second web
build (built already, its benchmark in DIR/bench) in the same turns: an
A/B of build flags that a busy machine cannot tilt. Exit code 1 when a figure could
not be measured. Measure on a quiet machine: the report gives the load
average before and after.
"""

import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "web", "lib"))
from browser import Browser  # noqa: E402

BEFORE_THE_SOUNDS = ("index.html", "style.css", "page.js", "vermix.js", "picture.js", "favicon.ico", "LICENSE.txt")


def run(*command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(native, web):
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    run("cmake", "-S", ROOT, "-B", native, "-DCMAKE_BUILD_TYPE=Release", stdout=subprocess.DEVNULL)
    run("cmake", "--build", native, "-j", str(os.cpu_count()), "--target", "vermix_bench", stdout=subprocess.DEVNULL)
    run("emcmake", "cmake", "-S", ROOT, "-B", web, "-DCMAKE_BUILD_TYPE=Release", env=env,
        stdout=subprocess.DEVNULL)
    run("cmake", "--build", web, "-j", str(os.cpu_count()), "--target", "vermix_web_bench", "site", env=env,
        stdout=subprocess.DEVNULL)


def native_ticks(program, reps):
    """(CPU, wall) microseconds per Turbo tick, one pair a run."""
    out = run(program, "--benchmark_filter=BM_TurboTick/warmup_ticks:250/", f"--benchmark_repetitions={reps}",
              "--benchmark_format=json", capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if len(runs) != reps:
        sys.exit(f"web-tick.py: vermix_bench gave {len(runs)} runs, not {reps}")
    scale = {"us": 1, "ns": 0.001, "ms": 1000}
    return [(b["cpu_time"] * scale[b["time_unit"]], b["real_time"] * scale[b["time_unit"]]) for b in runs]


class BenchPage:
    """bench/web_tick.html in a tab, each run timed in the main thread's CPU time."""

    def __init__(self, browser, path):
        self.tab = browser.new_page()
        self.tab.send("Performance.enable", {"timeDomain": "threadTicks"})
        self.tab.goto(f"file://{path}")
        self.ticks = self.tab.evaluate("window.bench.then(b => (window.b = b).ticks)")

    def thread_time(self):
        metrics = self.tab.send("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "ThreadTime")

    def runs(self, kind, reps):
        """(CPU, wall) microseconds per tick of `kind` ("Core" or "Page"), one pair a run."""
        figures = []
        for _ in range(reps):
            self.tab.evaluate(f"b.start{kind}(250), 0")
            before = self.thread_time()
            wall = self.tab.evaluate(f"b.run{kind}()", timeout=600)
            figures.append(((self.thread_time() - before) * 1e6 / self.ticks, wall))
        return figures


def median(figures, which=0):
    return statistics.median(f[which] for f in figures)


def site_folder(web):
    """Where the web build puts the site (scripts/site.sh makes it build/site)."""
    with open(os.path.join(web, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("VERMIX_SITE_DIR:"):
                return line.split("=", 1)[1].strip()
    return os.path.join(web, "site")


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def sizes(site):
    rows = []
    brotli = shutil.which("brotli")
    for name in BEFORE_THE_SOUNDS:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        squeezed = len(gzip.compress(data, 9, mtime=0))
        rows.append((name, len(data), squeezed,
                     len(run(brotli, "-c", "-q", "11", os.path.join(site, name), capture_output=True).stdout)
                     if brotli else None))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--compare", help="a second web build, timed in the same turns")
    args = parser.parse_args()
    if not args.no_build:
        build(args.native, args.web)
    args.native, args.web = os.path.abspath(args.native), os.path.abspath(args.web)
    program = os.path.join(args.native, "bench", "vermix_bench")
    bench_page = os.path.join(args.web, "bench", "web_tick.html")
    site = site_folder(args.web) if os.path.exists(os.path.join(args.web, "CMakeCache.txt")) else ""
    for path in (program, bench_page, site):
        if not os.path.exists(path):
            sys.exit(f"web-tick.py: no {path} (build it, or leave out --no-build)")

    compared = os.path.join(os.path.abspath(args.compare), "bench", "web_tick.html") if args.compare else None
    if compared and not os.path.exists(compared):
        sys.exit(f"web-tick.py: no {compared}")

    print(f"load average at the start: {load_average()}", flush=True)
    native, core, page, other_core, other_page = [], [], [], [], []
    with Browser(1200, 900) as browser:
        measured = BenchPage(browser, bench_page)
        other = BenchPage(browser, compared) if compared else None
        for round_number in range(args.rounds):
            native += native_ticks(program, args.reps)
            core += measured.runs("Core", args.reps)
            page += measured.runs("Page", args.reps)
            note = ""
            if other:
                other_core += other.runs("Core", args.reps)
                other_page += other.runs("Page", args.reps)
                note = f"; compared {median(other_core[-args.reps:]):.0f} µs"
            print(f"round {round_number + 1}, CPU time: native {median(native[-args.reps:]):.0f} µs, browser "
                  f"{median(core[-args.reps:]):.0f} µs (page {median(page[-args.reps:]):.0f})" + note, flush=True)
        version = browser.send("Browser.getVersion")["product"]
    print(f"load average at the end: {load_average()}")

    def line(name, figures):
        return (f"  {name:<32} CPU median {median(figures):5.0f} µs, fastest {min(f[0] for f in figures):5.0f}"
                f"   wall median {median(figures, 1):5.0f} µs, fastest {min(f[1] for f in figures):5.0f}")

    rounds = f"{args.rounds} round{'s' if args.rounds != 1 else ''}"
    print(f"\nA Turbo tick, 1024x768, 512 crawlers after 250 warm-up ticks ({rounds} of {args.reps} "
          f"runs of 500 ticks, in turns; the browser {version}):")
    print(line("native (vermix_bench)", native))
    print(line("browser, core", core))
    print(line("browser, the page's whole tick", page))
    print(f"  browser / native, CPU time: {median(core) / median(native):.2f} (medians), target at most 1.5; "
          f"wall time: {median(core, 1) / median(native, 1):.2f}")
    print(f"  the page's whole tick / native, CPU time: {median(page) / median(native):.2f} (medians)")
    if other:
        print(line("compared build, core", other_core))
        print(line("compared build, page", other_page))
        print(f"  compared / measured, core, CPU time: {median(other_core) / median(core):.2f} (medians)")

    rows = sizes(site)
    print("\nThe site before the sounds (each file compressed on its own):")
    for name, raw, squeezed, brotli in rows:
        print(f"  {name:<12} {raw:8d} bytes  gzip -9 {squeezed:7d}" + (f"  brotli {brotli:7d}" if brotli else ""))
    total_gzip = sum(r[2] for r in rows)
    print(f"  in all: {sum(r[1] for r in rows)} bytes, {total_gzip} with gzip -9 ({total_gzip / 1000:.0f} KB)"
          + (f", {sum(r[3] for r in rows)} with brotli" if rows[0][3] else "") + "; target under 400 KB")
    with open(os.path.join(site, "sounds.js"), "rb") as f:
        sounds = f.read()
    print(f"  sounds.js, fetched only when Sound is on: {len(sounds)} bytes, "
          f"{len(gzip.compress(sounds, 9, mtime=0))} with gzip -9")


if __name__ == "__main__":
    main()
