#!/usr/bin/env bash
# An output added while it runs is captured and covered within a second,
# with a colony of its own, while the others go on. (An output that goes:
# outputs_go.sh; one powered off: outputs_power.sh.)
#   outputs_come.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER
source "$(dirname "$0")/lib.sh"
vermix=$1
start_sway "output HEADLESS-3 resolution 640x480 position 1824 0"

"$vermix" -turbo 2>"$WL_TMP/vermix.err" &
pid=$!
WL_PIDS+=($pid)
before=$(shot HEADLESS-1)
wait_covered HEADLESS-1 3 "$before" || fail "not covered"

swaymsg -q create_output
start=$(date +%s%N)
# Covered, with crawlers moving: two pictures of it in a row differ.
covered=""
for i in $(seq 30); do
    first=$(shot HEADLESS-3 2>/dev/null) || { sleep 0.05; continue; }
    sleep 0.08
    if [ "$(differing "$(shot HEADLESS-3)" "$first")" != 0 ]; then
        covered=$(( ($(date +%s%N) - start) / 1000000 ))
        break
    fi
done
[ -n "$covered" ] || fail "the new output was not covered in 3 s"
echo "the new output was covered and animating after $covered ms"
[ "$covered" -le 1000 ] || fail "the new output took $covered ms to be covered"
kill -0 $pid || fail "vermix-wayland ended: $(cat "$WL_TMP/vermix.err")"
a=$(shot HEADLESS-1)
sleep 0.1
[ "$(differing "$(shot HEADLESS-1)" "$a")" != 0 ] || fail "the first output stopped"
wtype -s 500 -k Escape
wait_exit $pid 3 || fail "a key did not end it"
echo ok
