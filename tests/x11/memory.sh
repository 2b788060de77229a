#!/usr/bin/env bash
# Turbo at 1024x768, long enough for the colony to reach all 512 crawlers,
# leaves vermix's memory flat: its resident size once the colony is grown
# stays within a small margin of the size it had then, over half a minute.
# Usage: memory.sh VERMIX
source "$(dirname "$0")/lib.sh"
vermix=$1
start_xvfb 1024x768

# About 2 ms a tick, some 20000 ticks a minute on a quiet machine. The
# colony needs some 29000 steps on average to grow from 64 to 512: 9000
# Turbo ticks are 36000 steps. Counted, not timed: a busy machine takes
# longer to get there.
grown=9000
"$vermix" -root -turbo -delay 2000 -fps 2>"$X11_TMP/fps" &
pid=$!
X11_PIDS+=($pid)

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"; }
# Ticks drawn, from the once-a-second frame rates (none before the first).
ticks() { awk '/frames per second/ {sum += $2} END {printf "%d", sum}' "$X11_TMP/fps" 2>/dev/null || echo 0; }
alive() { kill -0 "$pid" 2>/dev/null || fail "vermix ended after $1 s: $(cat "$X11_TMP/fps")"; }

second=0 drawn=0
until [ "$drawn" -ge $grown ]; do
    sleep 1
    second=$((second + 1))
    alive $second
    drawn=$(ticks)
    [ $second -lt 600 ] || fail "only $drawn ticks in $second s: too few for the whole colony"
done
echo "$drawn ticks, the colony grown, after $second s"

# Then no growth beyond 256 kB over 35 s.
base=$(rss)
samples=()
for i in $(seq 7); do
    sleep 5
    alive $((second + 5 * i))
    samples+=("$(rss)")
done
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "VmRSS once grown: $base kB; every 5 s after (kB): ${samples[*]}"
for s in "${samples[@]}"; do
    [ "$s" -le $((base + 256)) ] || fail "memory grew from $base kB to $s kB"
done
echo "ok: memory flat at ${base} kB"
