#!/usr/bin/env bash
# vermix on Xvfb shows exactly the pixels that vermix-render computes for
# the same seed, size, background and number of ticks.
# Usage: render_match.sh VERMIX RENDER PROBE window|root|own SEED WxH TICKS [OPTION...]
#   window: a patterned window made by the test at (0, 0) of a larger screen,
#           drawn into with -window-id; its background is the window's own
#           pattern, what the screen showed there at start
#   root:   the root window, patterned, drawn on with -root
#   own:    its own window at (70, 50) of a patterned screen (-geometry); its
#           background is the part of the screen the window covers
# OPTIONs are vermix's (-turbo, -sound, -black); the renderer gets the same.
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2 probe=$3 mode=$4 seed=$5 size=$6 ticks=$7
shift 7
options=("$@")

render_options=()
black=false
for o in "${options[@]}"; do
    case $o in
        -turbo) render_options+=(--turbo) ;;
        -sound) render_options+=(--sound) ;;
        -black) black=true ;;
        *) fail "no renderer option for $o" ;;
    esac
done

if [ "$mode" = root ]; then
    start_xvfb "$size"
    "$probe" root-pattern
    target=root
    where=(-root)
elif [ "$mode" = own ]; then
    start_xvfb 1024x768
    "$probe" root-pattern
    target=
    where=(-geometry "$size+70+50")
else
    start_xvfb 1280x1024
    mkfifo "$X11_TMP/hold"
    exec 4<>"$X11_TMP/hold"
    "$probe" window "$size" <"$X11_TMP/hold" >"$X11_TMP/window" &
    X11_PIDS+=($!)
    for i in $(seq 300); do [ -s "$X11_TMP/window" ] && break; sleep 0.1; done
    target=$(head -n1 "$X11_TMP/window")
    [ -n "$target" ] || fail "the test window did not appear"
    where=(-window-id "$target")
fi

if $black; then
    background=()
elif [ "$mode" = own ]; then
    "$probe" snap root "$X11_TMP/screen.rgb"
    convert -size 1024x768 -depth 8 "rgb:$X11_TMP/screen.rgb" -crop "$size+70+50" +repage "$X11_TMP/background.png"
    background=(--background "$X11_TMP/background.png")
else
    "$probe" snap "$target" "$X11_TMP/background.rgb"
    convert -size "$size" -depth 8 "rgb:$X11_TMP/background.rgb" "$X11_TMP/background.png"
    background=(--background "$X11_TMP/background.png")
fi

# Silent sound: no server to find, so -sound must still draw the same.
PULSE_SERVER="unix:$X11_TMP/no-such-socket" "$vermix" "${where[@]}" -seed "$seed" -ticks "$ticks" -delay 2000 \
    "${options[@]}" 2>"$X11_TMP/vermix.err" &
vermix_pid=$!
X11_PIDS+=($vermix_pid)
if [ "$mode" = own ]; then
    target=$(timeout 30 xdotool search --sync --onlyvisible --name '^vermix$' | head -n1)
    [ -n "$target" ] || fail "vermix's window did not appear"
fi

"$render" --size "$size" --seed "$seed" --ticks "$ticks" "${render_options[@]}" "${background[@]}" \
    --out "$X11_TMP/expected.png"
convert "$X11_TMP/expected.png" -depth 8 "rgb:$X11_TMP/expected.rgb"

"$probe" wait-equal "$target" "$X11_TMP/expected.rgb" 120 || fail "the window does not show the rendered frame"
kill -0 "$vermix_pid" 2>/dev/null || fail "vermix ended after drawing (it should keep the picture)"

# The picture is kept: nothing is drawn after the last tick.
sleep 0.5
"$probe" wait-equal "$target" "$X11_TMP/expected.rgb" 0 || fail "the picture changed after the last tick"

for o in "${options[@]}"; do
    if [ "$o" = -sound ]; then
        [ "$(grep -c . "$X11_TMP/vermix.err")" -eq 1 ] && grep -q 'sound' "$X11_TMP/vermix.err" ||
            fail "without a sound server expected one line on stderr, got: $(cat "$X11_TMP/vermix.err")"
    fi
done
echo "ok: $mode seed $seed ${size} ${ticks} ticks ${options[*]}"
