#!/usr/bin/env bash
# CPU use of vermix at 1024x768 on Xvfb, beside XScreenSaver hacks run the
# same way (-root, on the same kind of Xvfb). Reports the client's and the X
# server's share of one core.
#
# With the whole colony (512 crawlers): growing it takes some 29000 steps,
# 20 minutes at the normal pace, so vermix first runs flat out (-delay 0)
# until the colony is whole; then its CPU time and the X server's are
# measured over a span together with the ticks drawn in it, and the cost per
# tick is scaled to the normal 25 ticks a second. Also measured directly at
# the normal pace from the start (64 crawlers and a few more).
#
# Needs: a Release build (build/release), Xvfb; for the comparison, hacks
# from Debian's xscreensaver-data in /usr/libexec/xscreensaver (not needed
# by the tests; install it by hand to compare).
# Usage: scripts/benchmarks/x11-cpu.sh [SECONDS per measurement, default 20]
set -euo pipefail
cd "$(dirname "$0")/../.."
vermix=${VERMIX:-build/release/src/x11/vermix}
render=${VERMIX_RENDER:-build/release/src/render/vermix-render}
span=${1:-20}
seed=45296789
hz=$(getconf CLK_TCK)

# The tests' private Xvfb and clean-up by process id.
source tests/x11/lib.sh
start_xvfb 1024x768
xvfb=${X11_PIDS[0]}
tmp=$X11_TMP

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks

# A program that ended by itself must end the run: the wait for a whole
# colony would otherwise never end, and a span would be measured at no CPU.
running() { local state; state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ]; }
# stop PID NAME: ends a program still running; one that ended early fails the run.
stop() {
    local status=0
    running "$1" || { wait "$1" || status=$?; echo "$2 ended by itself (exit code $status)" >&2; exit 1; }
    kill "$1"; wait "$1" 2>/dev/null || true
}

# measure PID SECONDS: prints "client% server%" of one core over the span.
measure() {
    local pid=$1 c0 s0 c1 s1
    c0=$(cpu "$pid"); s0=$(cpu "$xvfb")
    sleep "$2"
    c1=$(cpu "$pid"); s1=$(cpu "$xvfb")
    awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v t="$2" -v hz="$hz" \
        'BEGIN {printf "%7.1f%% %7.1f%%", 100 * c / hz / t, 100 * s / hz / t}'
}

ticks_so_far() { awk '/frames per second/ {sum += $2} END {printf "%d", sum}' "$1"; }

printf '%-48s %8s %8s\n' "run (1024x768, -root), share of one core" "client" "Xvfb"

for speed in normal turbo; do
    flag=(); steps=1
    [ $speed = turbo ] && { flag=(-turbo); steps=4; }

    # Direct, at the normal pace, from the start.
    "$vermix" -root -seed $seed "${flag[@]}" &
    pid=$!; X11_PIDS+=($pid)
    sleep 3
    line=$(measure $pid "$span")
    stop $pid vermix
    printf '%-48s %s\n' "vermix $speed, 40 ms ticks, first ${span} s" "$line"

    # The whole colony: grown flat out, then measured per tick.
    need=$((48000 / steps))  # ticks; the colony of this seed is whole well before
    active=$("$render" --size 1024x768 --seed $seed --ticks $need "${flag[@]/-/--}" --out "$tmp/r.png" \
        --state "$tmp/state.json" && grep -o '"active": *[0-9]*' "$tmp/state.json" | grep -o '[0-9]*$')
    "$vermix" -root -seed $seed -delay 0 -fps "${flag[@]}" 2>"$tmp/fps" &
    pid=$!; X11_PIDS+=($pid)
    while [ "$(ticks_so_far "$tmp/fps")" -lt $need ]; do running $pid || stop $pid vermix; sleep 1; done
    t0=$(ticks_so_far "$tmp/fps"); c0=$(cpu $pid); s0=$(cpu $xvfb)
    sleep "$span"
    t1=$(ticks_so_far "$tmp/fps"); c1=$(cpu $pid); s1=$(cpu $xvfb)
    stop $pid vermix
    awk -v t=$((t1 - t0)) -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v hz="$hz" -v a="$active" -v sp=$speed \
        'BEGIN {ct = c / hz / t; st = s / hz / t;
                printf "%-48s %7.1f%% %7.1f%%\n", "vermix " sp ", " a " crawlers, scaled to 40 ms ticks",
                       100 * ct * 25, 100 * st * 25;
                printf "%-48s %6.3f ms %6.3f ms\n", "   per tick, measured flat out", 1000 * ct, 1000 * st}'
done

for hack in popsquares slidescreen; do
    exe=/usr/libexec/xscreensaver/$hack
    [ -x "$exe" ] || { printf '%-48s %s\n' "$hack" "not installed (xscreensaver-data)"; continue; }
    "$exe" -root >/dev/null 2>&1 &
    pid=$!; X11_PIDS+=($pid)
    sleep 3
    line=$(measure $pid "$span")
    stop $pid $hack
    printf '%-48s %s\n' "$hack (XScreenSaver), default settings" "$line"
done
