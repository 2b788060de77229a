#!/usr/bin/env bash
# How soon each saver answers where a user waits on it, measured a number
# of times each (the test command only checks that it does, with bounds
# that hold on a busy machine): the median, the longest and the target of
# each figure.
#   wine     (both builds, scripts/benchmarks/wine-latency.py): a monitor
#            plugged in, unplugged or changing mode, covered; the windows
#            following WM_DISPLAYCHANGE; the first tick once the display is
#            back and the ticks in its first second; a key or a move
#            ending the saver
#   x11      a key or a button ending vermix in its own window on Xvfb
#   wayland  an output added while vermix-wayland runs, covered and
#            animating, under headless sway; a button ending it
# Measure on a quiet machine: other work on the cores lengthens them all.
# Needs a Release build (build/release) and what scripts/install-deps.sh
# test installs; run as root (the Wayland compositor runs as a user the
# tests make).
# Usage: scripts/benchmarks/latency.sh [TIMES each, default 10] [wine|x11|wayland...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${VERMIX_BUILD:-build/release}
vermix=$(realpath "$build/src/x11/vermix")
wayland=$(realpath "$build/src/wayland/vermix-wayland")
pointer=$(realpath "$build/tests/wayland/wayland_virtual_pointer")
times=${1:-10}
[[ $times =~ ^[1-9][0-9]*$ ]] || { echo "latency.sh: TIMES is a number above 0, not '$times'" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(wine x11 wayland)

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# figure NAME TARGET_MS MS...: the median and the longest, against the target.
figure() {
    local name=$1 target=$2
    shift 2
    printf '%s\n' "$@" | sort -n | awk -v name="$name" -v target="$target" '
        { v[NR] = $1 }
        END {
            median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%s: median %.2f s, at most %.2f s over %d (target at most %.2f s: %s)\n", name,
                median / 1000, v[NR] / 1000, NR, target / 1000, v[NR] <= target ? "met" : "MISSED"
        }'
}
# ended_after PID STARTED_MS: waits for the process to end; prints the
# milliseconds since STARTED_MS.
ended_after() {
    local i
    for i in $(seq 6000); do
        kill -0 "$1" 2>/dev/null || { wait "$1" || true; echo $(($(now_ms) - $2)); return 0; }
        sleep 0.005
    done
    echo "process $1 did not end in 30 s" >&2
    return 1
}

x11() (
    source tests/x11/lib.sh
    start_xvfb 1024x768
    local what key=() button=() window started
    for i in $(seq "$times"); do
        for what in key button; do
            xdotool mousemove 100 100
            "$vermix" -geometry 400x300+0+0 -black &
            pid=$!
            X11_PIDS+=($pid)
            window=$(timeout 30 xdotool search --sync --onlyvisible --name '^vermix$') || fail "no window"
            window=${window%%$'\n'*}
            for _ in $(seq 300); do [ "$(xdotool getwindowfocus)" = "$window" ] && break; sleep 0.1; done
            sleep 0.$((RANDOM % 10))
            started=$(now_ms)
            if [ $what = key ]; then
                xdotool key space
                key+=("$(ended_after $pid "$started")")
            else
                # Not "click": xdotool waits some 100 ms after a click.
                xdotool mousedown 1
                button+=("$(ended_after $pid "$started")")
                xdotool mouseup 1
            fi
        done
    done
    figure "x11: a key ends vermix (the process gone)" 250 "${key[@]}"
    figure "x11: a button ends vermix (the process gone)" 250 "${button[@]}"
)

wayland() (
    source tests/wayland/lib.sh
    local sizes=() i
    for i in $(seq 3 $((times + 2))); do sizes+=("output HEADLESS-$i resolution 1024x768"); done
    start_sway "${sizes[@]}"
    mkfifo "$WL_TMP/moves"
    "$pointer" <"$WL_TMP/moves" &
    WL_PIDS+=($!)
    exec 7>"$WL_TMP/moves"
    echo "to 1424 300 1824 768" >&7
    local covered=() clicked=() before1 before2 started output
    for i in $(seq "$times"); do
        before1=$(shot HEADLESS-1)
        before2=$(shot HEADLESS-2)
        "$wayland" -turbo 2>"$WL_TMP/vermix.err" &
        pid=$!
        WL_PIDS+=($pid)
        wait_covered HEADLESS-1 30 "$before1" && wait_covered HEADLESS-2 30 "$before2" || fail "not covered"
        sleep 0.$((RANDOM % 10))
        # A new output each time: headless sway cannot take one away.
        output=HEADLESS-$((i + 2))
        started=$(now_ms)
        swaymsg -q create_output
        until crawled $output; do
            [ $(($(now_ms) - started)) -lt 30000 ] || fail "$output was not covered in 30 s"
            sleep 0.02
        done
        covered+=($(($(now_ms) - started)))
        # The first move, which never ends it, brings the pointer's focus.
        echo "by 1 1" >&7
        sleep 0.3
        started=$(now_ms)
        echo click >&7
        clicked+=("$(ended_after $pid "$started")")
    done
    figure "wayland: an output added while it runs, covered (crawlers at its middle)" 1000 "${covered[@]}"
    figure "wayland: a button ends vermix-wayland (the process gone)" 250 "${clicked[@]}"
)

echo "Latencies, $times times each: median, longest, target"
for part in "${parts[@]}"; do
    case $part in
        wine)
            for arch in x86_64 i686; do
                python3 scripts/benchmarks/wine-latency.py --arch $arch --bin "$build/win32-$arch" --repeat "$times"
            done ;;
        x11) x11 ;;
        wayland) wayland ;;
        *) echo "latency.sh: no part '$part' (wine, x11, wayland)" >&2; exit 2 ;;
    esac
done
