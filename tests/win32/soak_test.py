#!/usr/bin/env python3
"""Soak of vermix2001.scr under Wine on Xvfb, for one build.

Usage: soak_test.py --arch i686|x86_64 --bin DIR [--cycles N] [--turbo-seconds S]

- N start/stop cycles of the full-screen saver (100 by default): in each, the
  saver covers the screen, a second /s started meanwhile ends at once and
  leaves the first running, a key press ends the saver with exit code 0, and
  no process of it is left behind.
- S seconds of Turbo (30 by default, 0 for none): the saver's resident
  memory, sampled every second, stays within 1 MB of what it was after the
  first seconds, and its CPU time per second is reported for each third of
  the run.

The setting (test picture, prefix) is that of wine_saver_test.py.
"""

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "lib"))
sys.path.insert(0, HERE)
from winetest import Runner, Session, check, cpu_seconds, processes_running, resident_kb, wait_until  # noqa: E402
from wine_saver_test import HEIGHT, SETTINGS_KEY, WIDTH, Suite  # noqa: E402

MEMORY_MARGIN_KB = 1024


def start_stop_cycles(suite, cycles):
    durations = []
    for cycle in range(1, cycles + 1):
        started = time.monotonic()
        first, _ = suite.start_saver("/s")
        second = suite.prefix.start([suite.scr, "/s"])
        check(suite.ends_within(second, 10), f"cycle {cycle}: a second /s kept running")
        check(second.returncode == 0, f"cycle {cycle}: the second /s ended with exit code {second.returncode}")
        check(suite.running(first), f"cycle {cycle}: the first saver ended when a second one started")
        suite.stop(first)
        check(first.returncode == 0, f"cycle {cycle}: the saver ended with exit code {first.returncode}")
        check(wait_until(lambda: not processes_running(suite.scr), 5),
              f"cycle {cycle}: processes left behind: {processes_running(suite.scr)}")
        durations.append(time.monotonic() - started)
    return (f"{cycles} cycles in {sum(durations):.0f} s, {sum(durations) / cycles:.2f} s each "
            f"(longest {max(durations):.2f} s)")


def sample_turbo(pid, seconds, interval=1.0):
    """(elapsed, resident kB, CPU seconds) of the process every interval."""
    samples = []
    begin = time.monotonic()
    while time.monotonic() - begin < seconds:
        time.sleep(interval)
        samples.append((time.monotonic() - begin, resident_kb(pid), cpu_seconds(pid)))
    return samples


def cpu_share(samples):
    """CPU seconds per second over a run of samples."""
    (t0, _, c0), (t1, _, c1) = samples[0], samples[-1]
    return (c1 - c0) / (t1 - t0)


def turbo_memory_stays_flat(suite, seconds, settle=5):
    suite.prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1)
    try:
        process, _ = suite.start_saver("/s")
        pids = processes_running(suite.scr)
        check(len(pids) == 1, f"saver processes: {pids}")
        samples = sample_turbo(pids[0], seconds)
        check(suite.running(process), "the saver ended by itself")
        suite.stop(process)
    finally:
        suite.prefix.reg_delete(SETTINGS_KEY, "Speed")
    settled = [s for s in samples if s[0] >= settle]
    base = settled[0][1]
    peak = max(s[1] for s in settled)
    check(peak - base <= MEMORY_MARGIN_KB, f"resident memory grew from {base} kB to {peak} kB")
    third = max(2, len(settled) // 3)
    shares = [cpu_share(settled[i:i + third]) for i in range(0, len(settled) - third + 1, third)][:3]
    return (f"{WIDTH}x{HEIGHT} Turbo, {seconds} s: resident {base} kB after {settle} s, at most {peak} kB; "
            f"CPU {' / '.join(f'{100 * s:.1f} %' for s in shares)} by thirds")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--turbo-seconds", type=int, default=30)
    options = parser.parse_args()

    with Session(WIDTH, HEIGHT) as session:
        runner = Runner(f"soak {options.arch}", session)
        suite = Suite(session, options.arch, options.bin)
        try:
            if options.cycles:
                runner.case(f"{options.cycles} starts and stops", start_stop_cycles, suite, options.cycles)
                suite.cleanup()
            if options.turbo_seconds:
                runner.case("Turbo memory stays flat", turbo_memory_stays_flat, suite, options.turbo_seconds)
        finally:
            suite.cleanup()
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
