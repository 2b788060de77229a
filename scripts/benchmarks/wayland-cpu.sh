#!/usr/bin/env bash
# CPU use of vermix-wayland beside vermix on X11, in one run on one machine:
# Turbo at 1024x768, each program at its own 40 ms pace (a program run flat
# out keeps its caches warm and flatters itself), measured once the colony
# is whole (512 crawlers), with the display server's share beside each:
# headless sway (pixman) for vermix-wayland, Xvfb for `vermix -turbo -root`.
#
# Both run at once from the same seed, so both colonies are whole at the same
# tick; growing it takes some 29000 steps, about five minutes of Turbo.
# Needs a Release build (build/release), Xvfb and sway, grim and swaybg;
# run as root, the compositor runs as a user the tests make.
# Usage: scripts/benchmarks/wayland-cpu.sh [SECONDS measured, default 60]
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
vermix=${VERMIX:-build/release/src/x11/vermix}
wayland=${VERMIX_WAYLAND:-build/release/src/wayland/vermix-wayland}
render=${VERMIX_RENDER:-build/release/src/render/vermix-render}
span=${1:-60}
seed=45296789
hz=$(getconf CLK_TCK)

source tests/x11/lib.sh
start_xvfb 1024x768
xvfb=${X11_PIDS[0]}
x11_tmp=$X11_TMP
trap - EXIT
source tests/wayland/lib.sh
trap 'wl_cleanup; x11_cleanup' EXIT
x11_display=$DISPLAY
WL_OUTPUTS=1 start_sway
sway=$WL_COMPOSITOR_PID

# The tick at which this seed's colony is whole.
need=0
for ticks in 4000 6000 8000 10000 12000; do
    "$render" --size 1024x768 --seed $seed --ticks $ticks --turbo --out "$x11_tmp/r.png" --state "$x11_tmp/s.json"
    if grep -q '"active": *512' "$x11_tmp/s.json"; then need=$ticks; break; fi
done
[ $need -gt 0 ] || { echo "the colony is not whole after 12000 ticks" >&2; exit 1; }

cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks
ticks_so_far() { awk '/frames per second/ {sum += $(NF - 3)} END {printf "%d", sum}' "$1"; }

DISPLAY=$x11_display "$top/$vermix" -root -turbo -seed $seed -fps 2>"$x11_tmp/x11.fps" &
x11=$!; X11_PIDS+=($x11)
"$top/$wayland" -turbo -seed $seed -fps 2>"$WL_TMP/wayland.fps" &
wl=$!; WL_PIDS+=($wl)
echo "growing the colony: $need Turbo ticks at 40 ms, about $((need * 40 / 1000)) s" >&2
while [ "$(ticks_so_far "$x11_tmp/x11.fps")" -lt $need ] || [ "$(ticks_so_far "$WL_TMP/wayland.fps")" -lt $need ]; do
    sleep 5
done

pids=($x11 $xvfb $wl $sway)
before=(); for p in "${pids[@]}"; do before+=("$(cpu $p)"); done
t0x=$(ticks_so_far "$x11_tmp/x11.fps"); t0w=$(ticks_so_far "$WL_TMP/wayland.fps")
sleep "$span"
after=(); for p in "${pids[@]}"; do after+=("$(cpu $p)"); done
t1x=$(ticks_so_far "$x11_tmp/x11.fps"); t1w=$(ticks_so_far "$WL_TMP/wayland.fps")

share() { awk -v c=$(($2 - $1)) -v t="$span" -v hz="$hz" 'BEGIN {printf "%5.2f%%", 100 * c / hz / t}'; }
per_tick() { awk -v c=$(($2 - $1)) -v n="$3" -v hz="$hz" 'BEGIN {printf "%6.3f ms", 1000 * c / hz / n}'; }
printf 'Turbo, 1024x768, 512 crawlers, %s s at each program'"'"'s own 40 ms pace (share of one core)\n' "$span"
printf '%-34s %9s %11s %9s %11s\n' "" program "per tick" server "per tick"
printf '%-34s %9s %11s %9s %11s\n' "vermix -turbo -root (Xvfb)" "$(share "${before[0]}" "${after[0]}")" \
    "$(per_tick "${before[0]}" "${after[0]}" $((t1x - t0x)))" "$(share "${before[1]}" "${after[1]}")" \
    "$(per_tick "${before[1]}" "${after[1]}" $((t1x - t0x)))"
printf '%-34s %9s %11s %9s %11s\n' "vermix-wayland -turbo (sway)" "$(share "${before[2]}" "${after[2]}")" \
    "$(per_tick "${before[2]}" "${after[2]}" $((t1w - t0w)))" "$(share "${before[3]}" "${after[3]}")" \
    "$(per_tick "${before[3]}" "${after[3]}" $((t1w - t0w)))"
printf 'ticks in the span: vermix %d, vermix-wayland %d\n' $((t1x - t0x)) $((t1w - t0w))
