#!/usr/bin/env bash
# A minute of Turbo at 1024x768, long enough for the colony to reach all 512
# crawlers, leaves vermix's memory flat: its resident size after the colony
# is grown stays within a small margin of the size it had then.
# Usage: memory.sh VERMIX
source "$(dirname "$0")/lib.sh"
vermix=$1
start_xvfb 1024x768

# About 2 ms a tick: some 20000 ticks, 80000 steps, in the minute; the colony
# needs some 29000 steps on average to grow from 64 to 512.
"$vermix" -root -turbo -delay 2000 -fps 2>"$X11_TMP/fps" &
pid=$!
X11_PIDS+=($pid)

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
samples=()
for second in $(seq 1 60); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "vermix ended after $second s: $(cat "$X11_TMP/fps")"
    [ $((second % 5)) -eq 0 ] && samples+=("$(rss)")
done
kill "$pid"
wait "$pid" 2>/dev/null || true

# Ticks drawn, from the once-a-second frame rates.
ticks=$(awk '/frames per second/ {sum += $2} END {printf "%d", sum}' "$X11_TMP/fps")
echo "ticks: $ticks; VmRSS every 5 s (kB): ${samples[*]}"
[ "$ticks" -ge 9000 ] || fail "only $ticks ticks: too few for the whole colony"

# From 25 s on the colony is whole; no growth beyond 256 kB after that.
base=${samples[4]}
for s in "${samples[@]:5}"; do
    [ "$s" -le $((base + 256)) ] || fail "memory grew from $base kB to $s kB"
done
echo "ok: memory flat at ${base} kB"
