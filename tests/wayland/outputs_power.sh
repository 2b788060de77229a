#!/usr/bin/env bash
# An output the compositor powers off: its colony neither steps nor draws
# (its picture stands still while the other output's goes on; when the
# other colony has run all its ticks, it still has all the ticks it missed
# to run), and when it is powered on again it goes on from where it was,
# ending on exactly vermix-render's picture for its seed and ticks. A key
# ends it while an output is off. The program's CPU time with one output off
# is shown beside that with both on.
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
# power off|on OUTPUT: the relay powers the output off or on; returns once
# the program has taken the event (its protocol log shows it), so that
# what it draws from then on is what it draws with the output so.
power() {
    local mode=0 seen i
    [ "$1" = on ] && mode=1
    seen=$(grep -c "zwlr_output_power_v1@[0-9]*\.mode($mode)" "$WL_TMP/vermix.log" || true)
    relay_say "$1 $2" || fail "the relay could not power $2 $1"
    for i in $(seq 300); do
        [ "$(grep -c "zwlr_output_power_v1@[0-9]*\.mode($mode)" "$WL_TMP/vermix.log" || true)" -gt "$seen" ] &&
            return 0
        sleep 0.1
    done
    fail "the program did not take $2 powered $1"
}

before1=$(shot HEADLESS-1)
before2=$(shot HEADLESS-2)
expected1=$(render_picture "$render" "$before1" $seed $ticks)
expected2=$(render_picture "$render" "$before2" $((seed + 1)) $ticks)
WAYLAND_DEBUG=client WAYLAND_DISPLAY=$WL_RELAY_DISPLAY "$vermix" -turbo -seed $seed -ticks $ticks \
    2>"$WL_TMP/vermix.log" &
pid=$!
WL_PIDS+=($pid)
wait_covered HEADLESS-1 30 "$before1" && wait_covered HEADLESS-2 30 "$before2" || fail "not covered"

both=$(cpu_over $pid 2)
power off HEADLESS-2
# What it drew before it took the event shows within a frame or two; from
# then on that picture must stay.
off=$(wait_still HEADLESS-2 30 "$before2") || fail "HEADLESS-2 goes on drawing while powered off"
moving HEADLESS-1 30 || fail "HEADLESS-1 stopped when HEADLESS-2 was powered off"
one=$(cpu_over $pid 2)
# Both colonies step in the same ticks. HEADLESS-1's runs all of its own
# while HEADLESS-2 is off...
after1=$(wait_still HEADLESS-1 120 "$before1") || fail "HEADLESS-1 did not come to rest"
[ "$(differing "$(shot HEADLESS-2)" "$off")" = 0 ] || fail "HEADLESS-2 changed while powered off"

# ...and HEADLESS-2's, which did not step while off, still has the ticks it
# missed to run: between the picture it had and its last tick's. Had it
# stepped unseen while off, it would show its last tick's picture at once.
power on HEADLESS-2
between=""
for i in $(seq 300); do
    now=$(shot HEADLESS-2)
    if [ "$(differing "$now" "$off")" != 0 ] && [ "$(differing "$now" "$expected2")" != 0 ]; then
        between=$now
        break
    fi
    sleep 0.1
done
[ -n "$between" ] || fail "HEADLESS-2 did not go on from its picture when powered on: it stepped while powered off"
# It goes on from the picture it had: its tracks are still there.
[ "$(differing "$between" "$before2")" -ge "$(differing "$off" "$before2")" ] ||
    fail "HEADLESS-2 started over: fewer of its pixels differ from the desktop after powering on"
again=$(cpu_over $pid 2)
# Shown, not checked: over 2 s on a shared machine, and with the colonies
# growing meanwhile, it falls by a tenth to a third.
echo "CPU time over 2 s: $both µs with both outputs on, $one µs with HEADLESS-2 off, $again µs on again"
after2=$(wait_still HEADLESS-2 120 "$before2") || fail "HEADLESS-2 did not come to rest"
for pair in "$after1 $expected1 $seed" "$after2 $expected2 $((seed + 1))"; do
    set -- $pair
    [ "$(differing "$1" "$2")" = 0 ] ||
        fail "seed $3 differs from vermix-render in $(differing "$1" "$2") pixels after $ticks ticks"
done

power off HEADLESS-1
wtype -s 500 -k Escape
wait_exit $pid 30 || fail "a key did not end it while an output was off"
[ "$(differing "$(shot HEADLESS-1)" "$before1")" = 0 ] || fail "HEADLESS-1 still covered after the end"
[ "$(differing "$(shot HEADLESS-2)" "$before2")" = 0 ] || fail "HEADLESS-2 still covered after the end"
complaints=$(grep -v '^\[' "$WL_TMP/vermix.log" || true)
[ -z "$complaints" ] || fail "unexpected messages: $complaints"
echo ok
