#!/usr/bin/env bash
# Input in vermix's own window ends it: any key, any button, and pointer
# motion of 5 pixels or more from where the pointer was at start, the first
# motion event excepted; 4 pixels do not. In a window handed over the way
# XScreenSaver does it, input is left alone and vermix ends with the window.
# Usage: input.sh VERMIX PROBE
source "$(dirname "$0")/lib.sh"
vermix=$1 probe=$2
start_xvfb 1024x768

# label | xdotool steps, ';'-separated | expected: ends or runs
cases=(
    "first move is ignored however far|mousemove 390 290|runs"
    "4 px on both axes keeps it|mousemove 390 290;mousemove 104 96;mousemove 96 104|runs"
    "5 px on x ends it|mousemove 390 290;mousemove 105 100|ends"
    "5 px on y ends it|mousemove 390 290;mousemove 100 95|ends"
    "drift from the start adds up|mousemove 101 101;mousemove 103 102;mousemove 104 104;mousemove 100 105|ends"
    "a key ends it|key a|ends"
    "a key ends it with the pointer outside|mousemove 700 600;key a|ends"
    "a button ends it|click 1|ends"
    "a button other than the first ends it|click 3|ends"
)

# start_vermix LABEL: vermix in its own window, once the window shows and
# has the keyboard (it takes it when it is mapped); its process id in pid.
start_vermix() {
    local window i
    xdotool mousemove 100 100
    "$vermix" -geometry 400x300+0+0 -black -seed 1 2>"$X11_TMP/err" &
    pid=$!
    X11_PIDS+=($pid)
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^vermix$') || fail "$1: no window"
    window=${window%%$'\n'*}
    for i in $(seq 300); do [ "$(xdotool getwindowfocus)" = "$window" ] && return 0; sleep 0.1; done
    fail "$1: its window did not take the keyboard"
}

run_case() {
    local label=$1 steps=$2 expected=$3 i started
    start_vermix "$label"
    IFS=';' read -ra parts <<<"$steps"
    for i in "${!parts[@]}"; do
        [ "$i" -eq 0 ] || sleep 0.2
        started=$(date +%s%N)
        # shellcheck disable=SC2086
        xdotool ${parts[i]}
    done
    if [ "$expected" = ends ]; then
        wait_exit "$pid" 30 || fail "$label: vermix did not end (status $?)"
        label="$label (ended within $(( ($(date +%s%N) - started) / 1000000 )) ms of xdotool's call)"
    else
        sleep 1
        kill -0 "$pid" 2>/dev/null || fail "$label: vermix ended"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    fi
    echo "ok: $label"
}

for c in "${cases[@]}"; do
    IFS='|' read -r label steps expected <<<"$c"
    run_case "$label" "$steps" "$expected"
done

# The cursor is hidden over its own window.
start_vermix "the cursor"
"$probe" cursor-hidden || fail "the cursor shows over its own window"
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "ok: the cursor is hidden"

# Under XScreenSaver the daemon watches input; the hack ignores it, and it
# ends when the daemon's window goes away.
mkfifo "$X11_TMP/hold"
exec 4<>"$X11_TMP/hold"
"$probe" window 400x300 <"$X11_TMP/hold" >"$X11_TMP/window" &
window_pid=$!
X11_PIDS+=($window_pid)
for i in $(seq 300); do [ -s "$X11_TMP/window" ] && break; sleep 0.1; done
XSCREENSAVER_WINDOW=$(printf '0x%x' "$(head -n1 "$X11_TMP/window")") "$vermix" -black -seed 1 &
pid=$!
X11_PIDS+=($pid)
sleep 1
xdotool mousemove 300 250; sleep 0.2; xdotool mousemove 10 10; sleep 0.2; xdotool click 1; xdotool key a
sleep 1
kill -0 "$pid" 2>/dev/null || fail "input ended vermix in XScreenSaver's window"
echo "ok: XScreenSaver's window ignores input"

# When the window it draws into goes away, vermix ends quietly.
kill "$window_pid"
wait_exit "$pid" 30 || fail "vermix did not end when its window was destroyed"
echo "ok: ends when XScreenSaver's window goes away"
