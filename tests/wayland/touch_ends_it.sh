#!/usr/bin/env bash
# A touch ends it, uncovering every output, with status 0. Sway on its X11
# backend has a touch device, so its seat announces touch and the program
# takes it; Xvfb cannot touch, so the relay adds the touch (down, then
# frame) on the second output's cover, as sway would pass one on.
#   touch_ends_it.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER CLOSE_X11_OUTPUT
source "$(dirname "$0")/lib.sh"
vermix=$1 close=$4
use_x11_backend "$close"
start_sway
start_relay

before1=$(shot X11-1)
before2=$(shot X11-2)
WAYLAND_DISPLAY=$WL_RELAY_DISPLAY "$vermix" -black 2>"$WL_TMP/vermix.err" &
pid=$!
WL_PIDS+=($pid)
wait_covered X11-1 30 "$before1" && wait_covered X11-2 30 "$before2" || fail "not covered"
sleep 0.3
kill -0 $pid 2>/dev/null || fail "it ended by itself: $(cat "$WL_TMP/vermix.err")"
relay_say "touch X11-2" || fail "the relay could not touch X11-2"
wait_exit $pid 30 || fail "a touch did not end it with status 0"
[ "$(differing "$(shot X11-1)" "$before1")" = 0 ] || fail "X11-1 still covered after a touch"
[ "$(differing "$(shot X11-2)" "$before2")" = 0 ] || fail "X11-2 still covered after a touch"
[ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"
echo ok
