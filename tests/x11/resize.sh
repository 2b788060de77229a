#!/usr/bin/env bash
# Resizing the window vermix draws into makes it start over at the new size,
# without a crash: after a shrink and a grow it shows exactly what
# vermix-render computes for the final size, over the part of the screen
# captured at start that the window now covers.
# Usage: resize.sh VERMIX RENDER PROBE
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2 probe=$3
screen=1024x768 seed=5000 ticks=60
start_xvfb "$screen"

mkfifo "$X11_TMP/hold"
exec 4<>"$X11_TMP/hold"
"$probe" window 640x480 <"$X11_TMP/hold" >"$X11_TMP/window" &
X11_PIDS+=($!)
for i in $(seq 300); do [ -s "$X11_TMP/window" ] && break; sleep 0.1; done
window=$(head -n1 "$X11_TMP/window")
[ -n "$window" ] || fail "the test window did not appear"
"$probe" snap root "$X11_TMP/screen.rgb"

"$vermix" -window-id "$window" -seed "$seed" -ticks "$ticks" -delay 2000 &
pid=$!
X11_PIDS+=($pid)

check_size() {  # WxH: the window shows the fresh run at that size
    convert -size "$screen" -depth 8 "rgb:$X11_TMP/screen.rgb" -crop "$1+0+0" +repage "$X11_TMP/background.png"
    "$render" --size "$1" --seed "$seed" --ticks "$ticks" --background "$X11_TMP/background.png" \
        --out "$X11_TMP/expected.png"
    convert "$X11_TMP/expected.png" -depth 8 "rgb:$X11_TMP/expected.rgb"
    "$probe" wait-equal "$window" "$X11_TMP/expected.rgb" 120 || fail "showing the run at $1"
    kill -0 "$pid" 2>/dev/null || fail "vermix ended at $1"
    echo "ok: the run at $1"
}

# Resized only once it has run at its first size.
check_size 640x480
xdotool windowsize "$window" 300 200   # below 320 wide: a preview of the whole screen
sleep 1
kill -0 "$pid" 2>/dev/null || fail "vermix ended after shrinking"
# A quick burst, as when a window is dragged, then a size larger than at start.
for w in 350 420 500 610 700; do xdotool windowsize "$window" "$w" 500; done
xdotool windowsize "$window" 800 600
check_size 800x600
