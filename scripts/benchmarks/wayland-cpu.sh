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
# VERMIX_WAYLAND_B=other/vermix-wayland measures a second build beside the
# first, in a headless sway of its own, in the same run (an A/B that a busy
# machine cannot tilt). PERF_DIR=dir records a perf profile of each Wayland
# program over the measured span there.
set -euo pipefail
cd "$(dirname "$0")/../.."
vermix=${VERMIX:-build/release/src/x11/vermix}
wayland=${VERMIX_WAYLAND:-build/release/src/wayland/vermix-wayland}
render=${VERMIX_RENDER:-build/release/src/render/vermix-render}
vermix=$(realpath "$vermix") wayland=$(realpath "$wayland") render=$(realpath "$render")
span=${1:-60}
seed=45296789

source tests/x11/lib.sh
source scripts/benchmarks/span-cpu.sh
start_xvfb 1024x768
xvfb=${X11_PIDS[0]}
x11_tmp=$X11_TMP
trap - EXIT
source tests/wayland/lib.sh
trap 'wl_cleanup; x11_cleanup' EXIT
x11_display=$DISPLAY
WL_OUTPUTS=1 start_sway
sway=$WL_COMPOSITOR_PID
wl_tmp_a=$WL_TMP wl_run_a=$XDG_RUNTIME_DIR
wayland_b=${VERMIX_WAYLAND_B:+$(realpath "$VERMIX_WAYLAND_B")}
if [ -n "$wayland_b" ]; then
    # start_sway keeps its files in WL_TMP: the second one gets its own.
    WL_TMP=$(mktemp -d /tmp/vermix-wayland-test.XXXXXX)
    chmod 755 "$WL_TMP"
    trap 'wl_cleanup; rm -rf "$wl_tmp_a"; x11_cleanup' EXIT
    WL_OUTPUTS=1 start_sway
    sway_b=$WL_COMPOSITOR_PID wl_tmp_b=$WL_TMP wl_run_b=$XDG_RUNTIME_DIR
    export XDG_RUNTIME_DIR=$wl_run_a
fi

# The tick at which this seed's colony is whole.
need=0
for ticks in 4000 6000 8000 10000 12000; do
    "$render" --size 1024x768 --seed $seed --ticks $ticks --turbo --out "$x11_tmp/r.png" --state "$x11_tmp/s.json"
    if grep -q '"active": *512' "$x11_tmp/s.json"; then need=$ticks; break; fi
done
[ $need -gt 0 ] || { echo "the colony is not whole after 12000 ticks" >&2; exit 1; }


DISPLAY=$x11_display "$vermix" -root -turbo -seed $seed -fps 2>"$x11_tmp/x11.fps" &
x11=$!; X11_PIDS+=($x11)
"$wayland" -turbo -seed $seed -fps 2>"$wl_tmp_a/wayland.fps" &
wl=$!; WL_PIDS+=($wl)
fps_files=("$x11_tmp/x11.fps" "$wl_tmp_a/wayland.fps")
if [ -n "$wayland_b" ]; then
    XDG_RUNTIME_DIR=$wl_run_b "$wayland_b" -turbo -seed $seed -fps 2>"$wl_tmp_b/wayland.fps" &
    wl_b=$!; WL_PIDS+=($wl_b)
    fps_files+=("$wl_tmp_b/wayland.fps")
fi
echo "growing the colony: $need Turbo ticks at 40 ms, about $((need * 40 / 1000)) s" >&2
for f in "${fps_files[@]}"; do
    while [ "$(ticks_so_far "$f")" -lt $need ]; do sleep 5; done
done

pids=($x11 $xvfb $wl $sway)
[ -n "$wayland_b" ] && pids+=($wl_b $sway_b)
perfs=()
if [ -n "${PERF_DIR:-}" ]; then
    mkdir -p "$PERF_DIR"
    perf record -g -o "$PERF_DIR/wayland.data" -p $wl -- sleep "$span" >/dev/null 2>&1 &
    perfs+=($!)
    if [ -n "$wayland_b" ]; then
        perf record -g -o "$PERF_DIR/wayland-b.data" -p $wl_b -- sleep "$span" >/dev/null 2>&1 &
        perfs+=($!)
    fi
fi
measure_span
for p in "${perfs[@]}"; do wait "$p" || true; done

span_table "vermix -turbo -root (Xvfb)" "vermix-wayland -turbo (sway)" "second vermix-wayland (sway)"
