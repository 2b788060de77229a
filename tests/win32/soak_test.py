#!/usr/bin/env python3
"""Soak of vermix2001.scr under Wine on Xvfb, for one build.

Usage: soak_test.py --arch i686|x86_64 --bin DIR [--cycles N] [--turbo-seconds S] [--only NAME]

- N start/stop cycles of the full-screen saver (100 by default): in each, the
  saver covers the screen, a second /s started meanwhile ends at once and
  leaves the first running, a key press ends the saver with exit code 0, and
  no process of it is left behind.
- S seconds of Turbo (30 by default, 0 for none): the saver's resident
  memory, sampled every second, stays within 1 MB of what it was after the
  first seconds, and its CPU time per second is reported for each third of
  the run.

The setting (the stand-in desktop, the prefix) is the Wine suites' shared
fixture, lib/saverfixture.py.
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SETTINGS_KEY, SaverFixture, suite_arguments  # noqa: E402
from winetest import PATIENCE, Runner, Session, check, cpu_seconds, processes_running, resident_kb, wait_until  # noqa: E402

WIDTH, HEIGHT = 1024, 768
MEMORY_MARGIN_KB = 1024


class Soak(SaverFixture):
    def __init__(self, session, arch, bin_dir, cycles, turbo_seconds):
        super().__init__(session, arch, bin_dir)
        self.cycles, self.turbo_seconds = cycles, turbo_seconds

    def starts_and_stops(self):
        durations = []
        for cycle in range(1, self.cycles + 1):
            started = time.monotonic()
            first, _ = self.start_saver("/s")
            # What Wine says, should it fail to start the second one.
            said = self.session.path("second.txt")
            with open(said, "w") as out:
                second = self.prefix.start([self.scr, "/s"], extra_env={"WINEDEBUG": "err+all"}, stdout=out,
                                           stderr=subprocess.STDOUT)
            check(self.ends_within(second), f"cycle {cycle}: a second /s kept running")
            check(second.returncode == 0, f"cycle {cycle}: the second /s ended with exit code {second.returncode}: "
                                          f"{open(said, errors='replace').read().strip()[-2000:]!r}")
            check(self.running(first), f"cycle {cycle}: the first saver ended when a second one started")
            self.stop(first)
            check(first.returncode == 0, f"cycle {cycle}: the saver ended with exit code {first.returncode}")
            check(wait_until(lambda: not processes_running(self.scr), PATIENCE),
                  f"cycle {cycle}: processes left behind: {processes_running(self.scr)}")
            durations.append(time.monotonic() - started)
        return (f"{self.cycles} cycles in {sum(durations):.0f} s, {sum(durations) / self.cycles:.2f} s each "
                f"(longest {max(durations):.2f} s)")

    def turbo_memory_stays_flat(self, settle=5):
        self.prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1)
        try:
            process, _ = self.start_saver("/s")
            pids = processes_running(self.scr)
            check(len(pids) == 1, f"saver processes: {pids}")
            samples = sample_turbo(pids[0], self.turbo_seconds)
            check(self.running(process), "the saver ended by itself")
            self.stop(process)
        finally:
            self.prefix.reg_delete(SETTINGS_KEY, "Speed")
        settled = [s for s in samples if s[0] >= settle]
        base = settled[0][1]
        peak = max(s[1] for s in settled)
        check(peak - base <= MEMORY_MARGIN_KB, f"resident memory grew from {base} kB to {peak} kB")
        third = max(2, len(settled) // 3)
        shares = [cpu_share(settled[i:i + third]) for i in range(0, len(settled) - third + 1, third)][:3]
        return (f"{WIDTH}x{HEIGHT} Turbo, {self.turbo_seconds} s: resident {base} kB after {settle} s, at most "
                f"{peak} kB; CPU {' / '.join(f'{100 * s:.1f} %' for s in shares)} by thirds")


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


def main():
    parser = suite_arguments()
    parser.add_argument("--cycles", type=int, default=100)
    parser.add_argument("--turbo-seconds", type=int, default=30)
    options = parser.parse_args()

    with Session(WIDTH, HEIGHT, keep=options.keep) as session:
        runner = Runner(f"soak {options.arch}", session, os.path.join(options.artifacts, options.arch))
        soak = Soak(session, options.arch, options.bin, options.cycles, options.turbo_seconds)
        cases = ([soak.starts_and_stops] if options.cycles else []) + \
                ([soak.turbo_memory_stays_flat] if options.turbo_seconds else [])
        soak.run_cases(runner, cases, options.only)
    return runner.exit_code()


if __name__ == "__main__":
    sys.exit(main())
