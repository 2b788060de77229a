#!/usr/bin/env bash
# Both outputs covered, each with its own colony over its own part of the
# picture, exactly as vermix-render draws that output's size, seed and
# picture; then a key ends it and the outputs show the desktop again.
#   covers_every_output_as_render_does.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER MODE
# MODE: plain (HEADLESS-1 leftmost), black, scaled (HEADLESS-2 at scale 2:
# its buffer still one pixel per screen pixel), or turned and turned-back
# (HEADLESS-2 leftmost, both outputs turned: a quarter turn, and a flip with
# a quarter turn, one way or the other), or window (as plain, but each
# output covered by a fullscreen window, as on compositors without the
# layer shell).
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2 mode=$4
seed=43210000
ticks=60

case $mode in
    plain|black|window)
        start_sway
        first=HEADLESS-1 second=HEADLESS-2 ;;
    scaled)
        start_sway "output HEADLESS-2 scale 2"
        first=HEADLESS-1 second=HEADLESS-2 ;;
    turned|turned-back)
        if [ "$mode" = turned ]; then turns=(90 flipped-270); else turns=(270 flipped-90); fi
        start_sway "output HEADLESS-2 position 0 0 transform ${turns[0]}" \
                    "output HEADLESS-1 position 600 0 transform ${turns[1]}"
        first=HEADLESS-2 second=HEADLESS-1 ;;
esac
options=(-turbo -seed $seed -ticks $ticks)
[ "$mode" = black ] && options+=(-black)
[ "$mode" = window ] && options+=(-window-mode)

before_first=$(shot $first)
before_second=$(shot $second)
"$vermix" "${options[@]}" 2>"$WL_TMP/vermix.err" &
pid=$!
WL_PIDS+=($pid)
# 60 ticks take 2.4 s; the pictures are still once they are done.
after_first=$(wait_still $first 60 "$before_first") || fail "$first did not come to rest"
after_second=$(wait_still $second 60 "$before_second") || fail "$second did not come to rest"
kill -0 $pid || fail "vermix-wayland ended by itself: $(cat "$WL_TMP/vermix.err")"

# render_for BEFORE SEED: what vermix-render shows for that output.
render_for() {
    local black=()
    [ "$mode" = black ] && black=(--black)
    render_picture "$render" "$1" "$2" $ticks "${black[@]}"
}
expected_first=$(render_for "$before_first" $seed)
expected_second=$(render_for "$before_second" $((seed + 1)))
[ "$(differing "$after_first" "$expected_first")" = 0 ] ||
    fail "$first differs from vermix-render in $(differing "$after_first" "$expected_first") pixels"
[ "$(differing "$after_second" "$expected_second")" = 0 ] ||
    fail "$second differs from vermix-render in $(differing "$after_second" "$expected_second") pixels"
# Its own colony: the first output's seed would draw another picture there.
mirrored=$(render_for "$before_second" $seed)
[ "$(differing "$after_second" "$mirrored")" != 0 ] || fail "$second shows the first output's colony"
[ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"

# The virtual keyboard wtype makes is new to the seat: give the saver a
# moment to take it before the key comes, as a keyboard plugged in would.
wtype -s 500 -k space
wait_exit $pid 30 || fail "a key did not end vermix-wayland with status 0"
[ "$(differing "$(shot $first)" "$before_first")" = 0 ] || fail "$first still covered after the end"
[ "$(differing "$(shot $second)" "$before_second")" = 0 ] || fail "$second still covered after the end"
echo "ok: $mode"
