#!/usr/bin/env bash
# When the X server goes away under a running vermix (ended or killed), vermix
# prints one line on stderr and exits with code 1: no core dump, no abort,
# not Xlib's report of several lines. Whether it was drawing flat out,
# waiting for its next tick or done drawing.
# Usage: server_gone.sh VERMIX
source "$(dirname "$0")/lib.sh"
vermix=$1

# label | vermix's options | signal for Xvfb
cases=(
    "own window, Normal, server ended|-geometry 400x300+0+0 -seed 1|TERM"
    "root window, Turbo flat out, server killed|-root -turbo -delay 0 -seed 2|KILL"
    "own window, done drawing, server killed|-geometry 320x240+0+0 -ticks 3 -seed 3|KILL"
    "root window, sound on, server killed|-root -sound -seed 4|KILL"
)

for c in "${cases[@]}"; do
    IFS='|' read -r label options signal <<<"$c"
    start_xvfb 640x480
    xvfb=${X11_PIDS[-1]}
    # shellcheck disable=SC2086
    "$vermix" $options 2>"$X11_TMP/err" &
    pid=$!
    X11_PIDS+=($pid)
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "$label: vermix ended before the server did: $(cat "$X11_TMP/err")"
    kill -"$signal" "$xvfb"
    status=0
    wait_exit "$pid" 30 || status=$?
    kill -0 "$pid" 2>/dev/null && fail "$label: vermix still runs 30 s after the server went away"
    [ "$status" -eq 1 ] || fail "$label: exit status $status (1 expected; above 128 is a signal)"
    # -sound may say first that there is no sound server; then the one line.
    lost=$(grep -v 'running without sound$' "$X11_TMP/err" || true)
    [ "$(printf '%s\n' "$lost" | wc -l)" -eq 1 ] && [[ "$lost" == "vermix: lost the connection to the X display \""*\" ]] ||
        fail "$label: stderr is not the one line: $(cat "$X11_TMP/err")"
    echo "ok: $label: $lost"
done
