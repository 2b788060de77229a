#!/usr/bin/env bash
# Faults that tell the user in one line and exit 1, leaving nothing on
# screen and no core: the compositor going away under it.
#   faults.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER
source "$(dirname "$0")/lib.sh"
vermix=$1

# one_line_and_1 STATUS ERRFILE PATTERN
one_line_and_1() {
    [ "$1" -eq 1 ] || fail "exit status $1, not 1: $(cat "$2")"
    [ "$(wc -l <"$2")" -eq 1 ] || fail "not one line: $(cat "$2")"
    grep -q "^vermix-wayland: .*$3" "$2" || fail "the line does not say \"$3\": $(cat "$2")"
}

start_sway
"$vermix" 2>"$WL_TMP/gone.err" &
pid=$!
WL_PIDS+=($pid)
before=$(shot HEADLESS-1)
wait_covered HEADLESS-1 30 "$before" || fail "not covered"
kill "$WL_COMPOSITOR_PID"
status=0
for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "still running 30 s after the compositor ended"
wait $pid || status=$?
one_line_and_1 $status "$WL_TMP/gone.err" "lost the connection"
echo "ok: $(cat "$WL_TMP/gone.err")"
