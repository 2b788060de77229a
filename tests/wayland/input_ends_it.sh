#!/usr/bin/env bash
# The pointer ends it by the mouse rule on any output (the first move
# ignored whatever its size, then 5 pixels from where it was), and so does a
# button; each time the outputs are uncovered and it exits 0.
#   input_ends_it.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER
source "$(dirname "$0")/lib.sh"
vermix=$1 pointer=$3
start_sway

# One virtual pointer for the whole test, as a mouse stays plugged in; it
# takes its moves from a pipe.
mkfifo "$WL_TMP/moves"
"$pointer" <"$WL_TMP/moves" &
WL_PIDS+=($!)
exec 7>"$WL_TMP/moves"
move() { moved_at=$(date +%s%N); echo "$*" >&7; sleep 0.4; }
move to 1424 300 1824 768   # over the second output

# start_saver: starts it and waits until both outputs are covered.
start_saver() {
    local before1 before2
    before1=$(shot HEADLESS-1)
    before2=$(shot HEADLESS-2)
    "$vermix" -black 2>"$WL_TMP/vermix.err" &
    pid=$!
    WL_PIDS+=($pid)
    wait_covered HEADLESS-1 30 "$before1" && wait_covered HEADLESS-2 30 "$before2" || fail "not covered: $(cat "$WL_TMP/vermix.err")"
    sleep 0.3
}

# expect_running WHAT / expect_ended WHAT
expect_running() { kill -0 $pid 2>/dev/null || fail "ended by $1"; }
expect_ended() {
    wait_exit $pid 30 || fail "$1 did not end it with status 0"
    echo "$1 ended it within $(( ($(date +%s%N) - moved_at) / 1000000 )) ms"
    [ "$(pixel_of "$(shot HEADLESS-2)" 5 5)" != "0,0,0" ] || fail "still covered after $1"
}

start_saver
move by 40 40
expect_running "the first move, 40 pixels"
move by -38 -38
expect_running "a move 2 pixels from the start"
move by 2 2
expect_running "a move 4 pixels from the start"
move by 1 0
expect_ended "a move 5 pixels from the start"

start_saver
move click
expect_ended "a button"
echo ok
