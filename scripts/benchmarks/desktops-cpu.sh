#!/usr/bin/env bash
# CPU use of vermix-wayland under GNOME's and KDE Plasma's compositors
# beside vermix on X11, in one run on one machine: Turbo at 1024x768, each
# program at its own 40 ms pace, measured once the colony is whole (512
# crawlers), with the compositor's share beside each: a headless Mutter
# (one virtual monitor) and a headless KWin (--virtual, one output), each in
# a D-Bus session of its own, and Xvfb for `vermix -turbo -root`. All run at
# once from the same seed, as wayland-cpu.sh runs sway beside Xvfb.
#
# These compositors draw with the processor here (no GPU: KWin through
# llvmpipe), not as on a user's machine: the figures say what the program
# costs and what its compositor costs for it on this machine, no more.
# Needs a Release build (build/release), Xvfb, mutter and kwin-wayland.
# Usage: scripts/benchmarks/desktops-cpu.sh [SECONDS measured, default 60]
set -euo pipefail
cd "$(dirname "$0")/../.."

# --session DESKTOP DIR PROGRAM SEED: run inside a D-Bus session of its own
# (dbus-run-session): the desktop's compositor, and PROGRAM on it; their
# process ids into DIR/DESKTOP.pids, PROGRAM's frame rates into
# DIR/DESKTOP.fps. Runs until it is killed.
if [ "${1:-}" = --session ]; then
    desktop=$2 dir=$3 program=$4 seed=$5
    run=$dir/$desktop-run
    mkdir -p -m 700 "$run"
    mkdir -p "$dir/$desktop-home/.config"
    # Settings in memory: nothing of the user's read or written.
    export XDG_RUNTIME_DIR=$run HOME=$dir/$desktop-home XDG_CONFIG_HOME=$dir/$desktop-home/.config \
        GSETTINGS_BACKEND=memory
    unset DISPLAY WAYLAND_DISPLAY
    case $desktop in
        mutter)
            mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display=wayland-bench \
                >"$dir/mutter.log" 2>&1 &
            ;;
        kwin)
            # A plain copy: the installed binary carries a file capability
            # that a sandbox may refuse.
            mkdir -p "$dir/bin"
            cp "$(command -v kwin_wayland)" "$dir/bin/kwin_wayland"
            "$dir/bin/kwin_wayland" --virtual --width 1024 --height 768 --socket wayland-bench \
                >"$dir/kwin.log" 2>&1 &
            ;;
    esac
    compositor=$!
    for _ in $(seq 300); do
        [ -S "$run/wayland-bench" ] && break
        sleep 0.1
    done
    [ -S "$run/wayland-bench" ] || { echo "$desktop did not start: $(tail -n 5 "$dir/$desktop.log")" >&2; exit 1; }
    WAYLAND_DISPLAY=wayland-bench "$program" -turbo -seed "$seed" -fps 2>"$dir/$desktop.fps" &
    echo "$compositor $!" >"$dir/$desktop.pids"
    wait
    exit 0
fi

vermix=$(realpath "${VERMIX:-build/release/src/x11/vermix}")
wayland=$(realpath "${VERMIX_WAYLAND:-build/release/src/wayland/vermix-wayland}")
render=$(realpath "${VERMIX_RENDER:-build/release/src/render/vermix-render}")
span=${1:-60}
seed=45296789

source tests/x11/lib.sh
source scripts/benchmarks/span-cpu.sh
start_xvfb 1024x768
xvfb=${X11_PIDS[0]}
work=$(mktemp -d /tmp/vermix-desktops.XXXXXX)
sessions=()
cleanup() {
    local group
    # Each session is a process group of its own: the compositor, the
    # program and the bus go with it.
    for group in "${sessions[@]}"; do kill -- -"$group" 2>/dev/null || true; done
    for group in "${sessions[@]}"; do wait "$group" 2>/dev/null || true; done
    rm -rf "$work"
    x11_cleanup
}
trap cleanup EXIT

# The tick at which this seed's colony is whole.
need=0
for ticks in 4000 6000 8000 10000 12000; do
    "$render" --size 1024x768 --seed $seed --ticks $ticks --turbo --out "$work/r.png" --state "$work/s.json"
    if grep -q '"active": *512' "$work/s.json"; then need=$ticks; break; fi
done
[ $need -gt 0 ] || { echo "the colony is not whole after 12000 ticks" >&2; exit 1; }


"$vermix" -root -turbo -seed $seed -fps 2>"$work/x11.fps" &
x11=$!; X11_PIDS+=($x11)
for desktop in mutter kwin; do
    setsid dbus-run-session -- bash "$0" --session $desktop "$work" "$wayland" $seed &
    sessions+=($!)
done
pids=($x11 $xvfb)
for desktop in mutter kwin; do
    for _ in $(seq 600); do
        [ -s "$work/$desktop.pids" ] && break
        sleep 0.1
    done
    [ -s "$work/$desktop.pids" ] || { echo "$desktop did not start: $(tail -n 5 "$work/$desktop.log")" >&2; exit 1; }
    read -r compositor program <"$work/$desktop.pids"
    pids+=($program $compositor)
done
fps_files=("$work/x11.fps" "$work/mutter.fps" "$work/kwin.fps")
echo "growing the colony: $need Turbo ticks at 40 ms, about $((need * 40 / 1000)) s" >&2
for f in "${fps_files[@]}"; do
    while [ "$(ticks_so_far "$f")" -lt $need ]; do
        for p in "${pids[@]}"; do
            kill -0 "$p" 2>/dev/null || { echo "process $p ended while the colony grew" >&2; exit 1; }
        done
        sleep 5
    done
done

measure_span

span_table "vermix -turbo -root (Xvfb)" "vermix-wayland -turbo (Mutter)" "vermix-wayland -turbo (KWin)"
# The Debian packages' versions (kwin_wayland --version wants a display).
printf 'versions: mutter %s, kwin %s\n' "$(dpkg-query -W -f='${Version}' mutter)" \
    "$(dpkg-query -W -f='${Version}' kwin-wayland)"
