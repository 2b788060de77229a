#!/usr/bin/env python3
"""Long Turbo runs at 1024x768: does memory stay flat and the tick time
steady once the colony is whole? Outside the test command (the test command
keeps short forms: tests/x11/memory.sh and tests/win32/soak_test.py).

    scripts/benchmarks/turbo-soak.py [--minutes 60] [--sample 60] [--whole-after 10]
                                     [--together] [--build build/release] TARGET...

TARGET is vermix (on Xvfb, drawing on the root window), saver-x86_64 or
saver-i686 (vermix2001.scr /s under Wine on Xvfb, Turbo set in the
registry). The targets run one after another, each on an Xvfb of its own;
with --together they run at the same time, each in a process of its own
whose lines start with its name, so that the three hour-long runs take one
hour.

Every --sample seconds it records the program's resident memory (VmRSS) and
CPU time (user + system, /proc/PID/stat). For vermix, which prints its frame
rate with -fps, the ticks drawn are counted too, so the CPU time per tick is
measured; the saver's ticks cannot be counted from outside, so its CPU time
is given per second and per tick at the nominal 25 ticks a second.

The colony grows from 64 to 512 crawlers in about 28700 steps on average,
some 5 minutes of Turbo (100 steps a second). From --whole-after minutes on
(10 by default, some 60000 steps) it is taken to be whole: the resident
memory then must stay within 1 MB of what it was at that moment, and the
tick times are summarised from there. Prints one line per sample and a
summary per target; exit code 1 when memory grew, or when the run ended
before the colony was taken to be whole.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "win32", "lib"))
from winetest import (Session, Xvfb, cpu_seconds, kill_processes, processes_running, resident_kb,  # noqa: E402
                      wait_until)

WIDTH, HEIGHT = 1024, 768
SEED = 45296789
NOMINAL_TICKS_PER_SECOND = 25
MEMORY_MARGIN_KB = 1024
SETTINGS_KEY = r"HKCU\Software\Quillmarsh\ScreenSavers\Vermix"


class FpsLog:
    """Ticks drawn so far, from vermix's -fps lines: each gives the rate over
    the second or so since the one before, so their sum is the ticks drawn
    to within a few per cent."""

    def __init__(self, path):
        self.path = path
        self.ticks = 0.0
        self.offset = 0

    def update(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            text = f.read()
        # Whole lines only: the last may still be being written.
        text = text[:text.rfind(b"\n") + 1]
        self.offset += len(text)
        for line in text.decode().splitlines():
            if "frames per second" in line:
                # Each rate covers the time since the one before.
                self.ticks += float(line.split()[1])
        return self.ticks


def soak(pid, minutes, sample, whole_after, ticks=None):
    """Samples (minute, resident kB, CPU s, ticks or None) until the end."""
    samples = []
    begin = time.monotonic()
    print(f"{'minute':>7} {'resident MB':>12} {'CPU %':>7} {'CPU ms/tick':>12}", flush=True)
    previous = (0.0, cpu_seconds(pid), ticks() if ticks else 0.0)
    while time.monotonic() - begin < minutes * 60:
        time.sleep(sample)
        now = time.monotonic() - begin
        cpu = cpu_seconds(pid)
        drawn = ticks() if ticks else None
        rss = resident_kb(pid)
        samples.append((now / 60, rss, cpu, drawn))
        span = now - previous[0]
        share = (cpu - previous[1]) / span
        if drawn is not None and drawn > previous[2]:
            per_tick = 1000 * (cpu - previous[1]) / (drawn - previous[2])
        else:
            per_tick = 1000 * share / NOMINAL_TICKS_PER_SECOND
        marker = "" if now / 60 >= whole_after else "  (colony growing)"
        print(f"{now / 60:7.1f} {rss / 1024:12.2f} {100 * share:7.2f} {per_tick:12.3f}{marker}", flush=True)
        previous = (now, cpu, drawn or 0.0)
    return samples


def summarise(name, samples, whole_after, measured_ticks):
    whole = [s for s in samples if s[0] >= whole_after]
    if len(whole) < 2:
        # Nothing was checked: that must not pass for memory that stayed flat.
        print(f"{name}: the run ended before the colony was taken to be whole ({whole_after} min): "
              f"nothing measured", flush=True)
        return False
    base = whole[0][1]
    peak = max(s[1] for s in whole)
    per_tick = []
    for (m0, _, c0, t0), (m1, _, c1, t1) in zip(whole, whole[1:]):
        if measured_ticks:
            per_tick.append(1000 * (c1 - c0) / (t1 - t0))
        else:
            per_tick.append(1000 * (c1 - c0) / ((m1 - m0) * 60 * NOMINAL_TICKS_PER_SECOND))
    flat = peak - base <= MEMORY_MARGIN_KB
    kind = "measured" if measured_ticks else f"at {NOMINAL_TICKS_PER_SECOND} ticks a second"
    print(f"{name}: {samples[-1][0]:.1f} min of Turbo at {WIDTH}x{HEIGHT}. Resident memory {base / 1024:.2f} MB "
          f"at {whole[0][0]:.1f} min, at most {peak / 1024:.2f} MB after (+{(peak - base) / 1024:.2f} MB, limit 1 MB): "
          f"{'flat' if flat else 'GREW'}. CPU per tick ({kind}) {min(per_tick):.3f} to {max(per_tick):.3f} ms, "
          f"median {statistics.median(per_tick):.3f} ms.", flush=True)
    return flat


def run_vermix(options):
    program = os.path.join(options.build, "src", "x11", "vermix")
    xvfb = Xvfb(WIDTH, HEIGHT)
    log_path = os.path.join(options.build, "turbo-soak-vermix.fps")
    try:
        with open(log_path, "w") as log:
            vermix = subprocess.Popen([program, "-root", "-turbo", "-fps", "-seed", str(SEED)],
                                      env={**os.environ, "DISPLAY": xvfb.display}, stderr=log)
        try:
            fps = FpsLog(log_path)
            time.sleep(2)
            if vermix.poll() is not None:
                raise RuntimeError(f"vermix ended: {open(log_path).read()}")
            samples = soak(vermix.pid, options.minutes, options.sample, options.whole_after, fps.update)
            if vermix.poll() is not None:
                raise RuntimeError("vermix ended during the run")
        finally:
            vermix.terminate()
            vermix.wait()
    finally:
        xvfb.stop()
    return summarise("vermix", samples, options.whole_after, True)


def run_saver(options, arch):
    scr = os.path.join(options.build, f"win32-{arch}", "vermix2001.scr")
    with Session(WIDTH, HEIGHT) as session:
        prefix = session.prefix(arch)
        prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1)
        windows_scr = prefix.windows_path(scr)
        saver = prefix.start([windows_scr, "/s"])
        try:
            if not wait_until(lambda: len(processes_running(windows_scr)) == 1, 30):
                raise RuntimeError(f"no saver process: {processes_running(windows_scr)}")
            time.sleep(2)
            pid = processes_running(windows_scr)[0]
            samples = soak(pid, options.minutes, options.sample, options.whole_after)
            if not processes_running(windows_scr):
                raise RuntimeError("the saver ended during the run")
        finally:
            kill_processes(processes_running(windows_scr))
            saver.kill()
            saver.wait()
    return summarise(f"vermix2001.scr ({arch}) under Wine", samples, options.whole_after, False)


def run_together(options):
    """Each target in a run of this script of its own, at the same time; every
    line of theirs passed on with the target's name in front."""
    print(f"== {', '.join(options.targets)}, at the same time", flush=True)
    runs = []
    for target in options.targets:
        command = [sys.executable, os.path.abspath(__file__), "--minutes", str(options.minutes),
                   "--sample", str(options.sample), "--whole-after", str(options.whole_after),
                   "--build", options.build, target]
        run = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        relay = threading.Thread(target=lambda r=run, t=target: [print(f"{t}: {line}", end="", flush=True)
                                                                  for line in r.stdout])
        relay.start()
        runs.append((run, relay))
    try:
        codes = [run.wait() for run, _ in runs]
    except KeyboardInterrupt:
        # Each run cleans up after itself (its Xvfb, its Wine prefix).
        for run, _ in runs:
            run.send_signal(signal.SIGINT)
        for run, _ in runs:
            run.wait()
        raise
    finally:
        for _, relay in runs:
            relay.join()
    return 0 if all(code == 0 for code in codes) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("targets", nargs="+", choices=["vermix", "saver-x86_64", "saver-i686"])
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--sample", type=float, default=60, help="seconds between samples")
    parser.add_argument("--whole-after", type=float, default=10, help="minutes until the colony is taken as whole")
    parser.add_argument("--together", action="store_true", help="run the targets at the same time")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    options = parser.parse_args()
    if options.sample <= 0 or options.whole_after + 2 * options.sample / 60 > options.minutes:
        parser.error("--minutes must leave room for two --sample spans after --whole-after")
    if options.together:
        return run_together(options)
    flat = True
    for target in options.targets:
        print(f"== {target}", flush=True)
        if target == "vermix":
            flat = run_vermix(options) and flat
        else:
            flat = run_saver(options, target.split("-", 1)[1]) and flat
    return 0 if flat else 1


if __name__ == "__main__":
    sys.exit(main())
