# Shared by the end-to-end test libraries (x11/lib.sh, wayland/lib.sh).

# wait_exit PID SECONDS: true when the process ended with status 0 in time.
wait_exit() {
    local pid=$1 i
    for i in $(seq $(($2 * 10))); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    return 1
}
