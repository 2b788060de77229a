# Shared by the X11 end-to-end tests: a private Xvfb on a free display, and
# clean-up of everything a test started, by process id.
set -euo pipefail

X11_TMP=$(mktemp -d)
X11_PIDS=()

# stop_processes PID...: ends the test's background processes with SIGTERM,
# and with SIGKILL those still there after 10 s, naming them: a process that
# hangs on its way out must not hang the test after its verdict.
stop_processes() {
    local pid i left
    [ $# -gt 0 ] || return 0
    kill "$@" 2>/dev/null || true
    for i in $(seq 100); do
        left=()
        for pid in "$@"; do
            # A child that has ended stays a zombie until waited for.
            [ -e "/proc/$pid" ] && [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" != Z ] && left+=("$pid")
        done
        [ ${#left[@]} -eq 0 ] && break
        sleep 0.1
    done
    for pid in "${left[@]}"; do
        echo "clean-up: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)(process $pid) did not end on SIGTERM in 10 s; killed" >&2
        kill -KILL "$pid" 2>/dev/null || true
    done
    for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}

x11_cleanup() {
    stop_processes "${X11_PIDS[@]}"
    rm -rf "$X11_TMP"
}
trap x11_cleanup EXIT

# start_xvfb WxH: starts Xvfb on a display it picks itself and exports DISPLAY.
# Its process id is the last of X11_PIDS.
start_xvfb() {
    rm -f "$X11_TMP/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -br -noreset 3>"$X11_TMP/display" 2>"$X11_TMP/xvfb.log" &
    X11_PIDS+=($!)
    local i
    for i in $(seq 300); do
        if [ -s "$X11_TMP/display" ]; then
            export DISPLAY=":$(head -n1 "$X11_TMP/display")"
            unset XSCREENSAVER_WINDOW
            return 0
        fi
        sleep 0.1
    done
    echo "Xvfb did not start" >&2
    cat "$X11_TMP/xvfb.log" >&2
    return 1
}

# wait_exit PID SECONDS
source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
