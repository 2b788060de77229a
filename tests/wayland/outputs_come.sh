#!/usr/bin/env bash
# An output added while it runs is captured and covered, with a colony of
# its own, while the others go on; the time that took is shown (how soon
# it is for a user: scripts/benchmarks/latency.sh). (An output that goes:
# outputs_go.sh; one powered off: outputs_power.sh.)
#   outputs_come.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER
source "$(dirname "$0")/lib.sh"
vermix=$1
start_sway "output HEADLESS-3 resolution 640x480 position 1824 0"

"$vermix" -turbo 2>"$WL_TMP/vermix.err" &
pid=$!
WL_PIDS+=($pid)
before=$(shot HEADLESS-1)
wait_covered HEADLESS-1 30 "$before" || fail "not covered"

swaymsg -q create_output
start=$(date +%s%N)
# Covered: crawlers at its middle (two pictures in a row that differ would
# not do: swaybg draws the desktop there meanwhile); then moving.
covered=""
while [ $(( $(date +%s%N) - start )) -lt 30000000000 ]; do
    if crawled HEADLESS-3; then
        covered=$(( ($(date +%s%N) - start) / 1000000 ))
        break
    fi
    sleep 0.05
done
[ -n "$covered" ] || fail "the new output was not covered in 30 s"
moving HEADLESS-3 30 || fail "the new output's crawlers do not move"
echo "the new output was covered after $covered ms, and animating"
kill -0 $pid || fail "vermix-wayland ended: $(cat "$WL_TMP/vermix.err")"
moving HEADLESS-1 30 || fail "the first output stopped"
wtype -s 500 -k Escape
wait_exit $pid 30 || fail "a key did not end it"
echo ok
