# Shared by the X11 end-to-end tests: a private Xvfb on a free display, and
# clean-up of everything a test started, by process id.
set -euo pipefail

X11_TMP=$(mktemp -d)
X11_PIDS=()

x11_cleanup() {
    local pid
    for pid in "${X11_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${X11_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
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
