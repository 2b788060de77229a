#!/usr/bin/env python3
"""Counts the gdi32 calls vermix2001.scr /s makes per timer tick in Turbo,
with Wine's relay trace, over the test picture at 1024 x 768.

Usage: count_gdi_calls.py --arch i686|x86_64 --bin DIR [--ticks N] [--limit N]
                          [--full-colony | --skip N | --burst N [--full-limit N]] [--log FILE]

How it counts:
- HKCU\\Software\\Wine\\Debug RelayInclude is "gdi32.*" (a bare "gdi32"
  would name a function, not the library, and trace nothing), and the saver
  runs with WINEDEBUG=+pid,+relay,+message. Every call into one of gdi32's
  entry points from the program (or from a library that is not part of
  Wine's own user32, gdi32 or driver) is a "Call gdi32.NAME(...)" line; the
  prefix "PID:TID:" tells the process.
- Ticks are told by the message trace: each WM_TIMER dispatched to the
  window that got the first one starts a tick. A tick's count is every gdi32
  call of the saver's process from the start of that tick to the start of
  the next, so drawing done outside the timer handler (a WM_PAINT the tick
  asked for, say) counts with the tick that caused it. This needs nothing
  from the saver: neither a call it makes once per tick nor a window of a
  given title.
- The trace goes through a pipe and is counted as it comes, so a long run
  stores nothing (--log keeps a copy).

By default it counts the first 50 ticks: the colony at its start, 64
crawlers. --full-colony lets the saver run 8,000 ticks first: the colony
gains a crawler with a chance of 1 in 64 a step, so the 448 more take 28,672
steps on average (a standard deviation of about 1,340); 8,000 Turbo ticks
are 32,000 steps, about 2.5 deviations beyond the mean, some 6 to 7 minutes.
--burst N gets there in seconds: once the first ticks are counted, N timer
messages are posted to the saver window at once (test_query post HWND
timer*N), each a whole tick like any other, and the ticks after them are
counted again. 9,000 Turbo ticks are 36,000 steps, about 4.9 deviations
beyond the mean; the white pixels (heads) on the screen at the end must then
number nearly 512.
The number of white pixels on the screen at the end is printed as a check.
With --limit the exit status is 1 when a counted tick made more calls (with
--burst: a tick at the start; --full-limit: one with the full colony).
"""

import argparse
import collections
import os
import re
import selectors
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from saverfixture import SETTINGS_KEY, START_X, START_Y, SaverFixture  # noqa: E402
from winetest import Session, check  # noqa: E402

DEBUG_KEY = r"HKCU\Software\Wine\Debug"
FULL_COLONY_TICKS = 8000
GDI_CALL = re.compile(rb"^([0-9a-f]+):[0-9a-f]+:Call gdi32\.(\w+)\(")
TIMER = re.compile(rb"^([0-9a-f]+):[0-9a-f]+:trace:message:spy_enter_message\s+\((0x[0-9a-f]+)\).*"
                   rb"\[0113\] WM_TIMER dispatched")


def lines_of(stream, timeout):
    """Yields the lines of a pipe as they come; stops when it closes or when
    nothing came for timeout seconds."""
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    pending = b""
    while selector.select(timeout):
        chunk = os.read(stream.fileno(), 1 << 16)
        if not chunk:
            break
        pending += chunk
        *complete, pending = pending.split(b"\n")
        yield from complete


class TickCounter:
    """Splits the trace into ticks and counts each tick's gdi32 calls."""

    def __init__(self):
        self.pid = self.window = None
        self.ticks = 0  # WM_TIMERs seen
        self.current = collections.Counter()
        self.done = []  # one Counter of calls by name for each finished tick

    def feed(self, line):
        call = GDI_CALL.match(line)
        if call:
            if call.group(1) == self.pid:
                self.current[call.group(2).decode()] += 1
            return
        timer = TIMER.match(line)
        if timer and (self.window is None or timer.group(2) == self.window):
            self.pid, self.window = timer.group(1), timer.group(2)
            if self.ticks:
                self.done.append(self.current)
            self.current = collections.Counter()
            self.ticks += 1


def count(session, arch, bin_dir, skip, ticks, log_path, burst=0):
    """The counted ticks (one Counter each), the heads at the end and the
    seconds it took. With a burst: the first `ticks` ticks, then `ticks`
    more after the burst, as two lists."""
    fixture = SaverFixture(session, arch, bin_dir)
    prefix = fixture.prefix
    prefix.reg_add(SETTINGS_KEY, "Speed", "REG_DWORD", 1)
    prefix.reg_add(DEBUG_KEY, "RelayInclude", "REG_SZ", "gdi32.*")
    session.xdotool("mousemove", START_X, START_Y)
    saver = prefix.start([fixture.scr, "/s"], extra_env={"WINEDEBUG": "+pid,+relay,+message"},
                         stderr=subprocess.PIPE)
    counter = TickCounter()
    log = open(log_path, "wb") if log_path else None
    started = last_report = time.monotonic()
    after_burst = None  # ticks done when the burst was posted, plus its length and a margin
    try:
        for line in lines_of(saver.stderr, 30):
            if log:
                log.write(line + b"\n")
            counter.feed(line)
            if burst and after_burst is None and len(counter.done) >= ticks:
                # Started, not run: the saver must not wait on a full pipe
                # while the poster runs.
                fixture.started.append(prefix.start([fixture.program("test_query.exe"), "post",
                                                     str(int(counter.window, 16)), f"timer*{burst}"]))
                after_burst = len(counter.done) + burst + 50
            if after_burst is not None and len(counter.done) >= after_burst + ticks:
                break
            if not burst and len(counter.done) >= skip + ticks:
                break
            if skip and time.monotonic() - last_report > 60:
                last_report = time.monotonic()
                print(f"{(last_report - started) / 60:4.1f} min: {counter.ticks} ticks", flush=True)
        check(len(counter.done) >= (after_burst + ticks if burst else skip + ticks),
              f"the trace ended after {counter.ticks} ticks (saver running: {saver.poll() is None})")
        heads = session.screenshot().data.count(b"\xff\xff\xff")  # only heads are white here
    finally:
        if log:
            log.close()
        fixture.cleanup()
        saver.stderr.close()
    seconds = time.monotonic() - started
    if burst:
        return (counter.done[:ticks], counter.done[after_burst:after_burst + ticks]), heads, seconds
    return counter.done[skip:skip + ticks], heads, seconds


def report(label, counts, limit):
    """Prints a line for the counted ticks; False when one exceeds limit."""
    per_tick = [sum(c.values()) for c in counts]
    by_name = sum(counts, collections.Counter())
    print(f"{label}: gdi32 calls per tick: median {statistics.median(per_tick):.0f}, maximum {max(per_tick)}, "
          f"minimum {min(per_tick)}")
    print("  per tick on average: " + ", ".join(f"{name} {n / len(counts):.1f}" for name, n in by_name.most_common(8)))
    if limit is not None and max(per_tick) > limit:
        print(f"FAIL: {max(per_tick)} gdi32 calls in one tick, more than {limit}")
        return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", required=True, choices=["i686", "x86_64"])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--ticks", type=int, default=50, help="ticks to count")
    when = parser.add_mutually_exclusive_group()
    when.add_argument("--skip", type=int, default=0, help="ticks to let pass before counting")
    when.add_argument("--full-colony", action="store_true",
                      help=f"let {FULL_COLONY_TICKS} ticks pass first, so that all 512 crawlers are active")
    when.add_argument("--burst", type=int, default=0,
                      help="count the start, post this many timer ticks at once, and count again")
    parser.add_argument("--limit", type=int, help="fail when a counted tick made more gdi32 calls")
    parser.add_argument("--full-limit", type=int, help="with --burst: the limit after the burst")
    parser.add_argument("--min-heads", type=int, help="with --burst: fail with fewer white heads at the end")
    parser.add_argument("--log", help="keep the trace in this file")
    options = parser.parse_args()
    skip = FULL_COLONY_TICKS if options.full_colony else options.skip

    with Session(1024, 768) as session:
        counts, heads, seconds = count(session, options.arch, options.bin, skip, options.ticks, options.log,
                                       options.burst)
    print(f"{options.arch}, Turbo, {seconds:.0f} s in all, {heads} heads on the screen at the end")
    if options.burst:
        ok = report(f"ticks 1 to {options.ticks}", counts[0], options.limit)
        ok = report(f"{options.ticks} ticks after {options.burst} more", counts[1], options.full_limit) and ok
        if options.min_heads is not None and heads < options.min_heads:
            print(f"FAIL: only {heads} heads on the screen after the burst, fewer than {options.min_heads}")
            ok = False
        return 0 if ok else 1
    ok = report(f"ticks {skip + 1} to {skip + len(counts)}", counts, options.limit)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
