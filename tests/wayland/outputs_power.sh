#!/usr/bin/env bash
# An output the compositor powers off: its colony neither steps nor draws
# (its picture stands still while the other output's goes on, and it ends
# its ticks as many seconds after the other colony as it was off), and when
# it is powered on again it goes on from where it was, ending on exactly
# vermix-render's picture for its seed and ticks. A key ends it while an
# output is off. The program's CPU time with one output off is shown beside
# that with both on.
# Headless sway cannot power an output off, so a relay between the program
# and sway adds the power events sway would send (wayland_relay.py); the
# rest is the real compositor.
#   outputs_power.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2
seed=51000000
ticks=400   # 16 s at 25 ticks a second
start_sway
start_relay

# cpu_used PID: the CPU time its threads have used, in microseconds (the
# scheduler's count: clock ticks are too coarse for a program this cheap).
cpu_used() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns / 1000 }'; }
# cpu_over PID SECONDS: the CPU time it uses in that time, in microseconds.
cpu_over() {
    local from
    from=$(cpu_used "$1")
    sleep "$2"
    echo $(($(cpu_used "$1") - from))
}
# still OUTPUT: true when two pictures of it 0.5 s apart are the same.
still() {
    local a
    a=$(shot "$1")
    sleep 0.5
    [ "$(differing "$(shot "$1")" "$a")" = 0 ]
}

before1=$(shot HEADLESS-1)
before2=$(shot HEADLESS-2)
WAYLAND_DISPLAY=$WL_RELAY_DISPLAY "$vermix" -turbo -seed $seed -ticks $ticks 2>"$WL_TMP/vermix.err" &
pid=$!
WL_PIDS+=($pid)
wait_covered HEADLESS-1 3 "$before1" && wait_covered HEADLESS-2 3 "$before2" || fail "not covered"

both=$(cpu_over $pid 2)
relay_say "off HEADLESS-2" || fail "the relay could not power HEADLESS-2 off"
sleep 0.2
still HEADLESS-2 || fail "HEADLESS-2 goes on drawing while powered off"
still HEADLESS-1 && fail "HEADLESS-1 stopped when HEADLESS-2 was powered off"
one=$(cpu_over $pid 2)
off=$(shot HEADLESS-2)
[ "$(differing "$off" "$before2")" != 0 ] || fail "HEADLESS-2 was uncovered"

relay_say "on HEADLESS-2" || fail "the relay could not power HEADLESS-2 on"
# It goes on from the picture it had: its tracks are still there.
sleep 0.3
on=$(shot HEADLESS-2)
[ "$(differing "$on" "$off")" != 0 ] || fail "HEADLESS-2 did not go on when powered on"
[ "$(differing "$on" "$before2")" -ge "$(differing "$off" "$before2")" ] ||
    fail "HEADLESS-2 started over: fewer of its pixels differ from the desktop after powering on"
again=$(cpu_over $pid 2)
# Shown, not checked: over 2 s on a shared machine, and with the colonies
# growing meanwhile, it falls by a tenth to a third.
echo "CPU time over 2 s: $both µs with both outputs on, $one µs with HEADLESS-2 off, $again µs on again"
# Both colonies step in the same ticks, so HEADLESS-2, off for some 90 of
# them, still has those to run when HEADLESS-1 has run all of its own; had
# it stepped unseen while off, the two would end together.
after1=$(wait_still HEADLESS-1 20 "$before1") || fail "HEADLESS-1 did not come to rest"
still HEADLESS-2 && fail "HEADLESS-2 ended its ticks with HEADLESS-1: it stepped while powered off"
after2=$(wait_still HEADLESS-2 20 "$before2") || fail "HEADLESS-2 did not come to rest"
for pair in "$after1 $before1 $seed" "$after2 $before2 $((seed + 1))"; do
    set -- $pair
    expected=$(render_picture "$render" "$2" "$3" $ticks)
    [ "$(differing "$1" "$expected")" = 0 ] ||
        fail "seed $3 differs from vermix-render in $(differing "$1" "$expected") pixels after $ticks ticks"
done

relay_say "off HEADLESS-1" || fail "the relay could not power HEADLESS-1 off"
wtype -s 500 -k Escape
wait_exit $pid 3 || fail "a key did not end it while an output was off"
[ "$(differing "$(shot HEADLESS-1)" "$before1")" = 0 ] || fail "HEADLESS-1 still covered after the end"
[ "$(differing "$(shot HEADLESS-2)" "$before2")" = 0 ] || fail "HEADLESS-2 still covered after the end"
[ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"
echo ok
