#!/usr/bin/env bash
# Under weston (no layer shell, no screencopy, no idle protocol) on its
# headless backend, which has no seat: vermix-wayland covers the output
# with a fullscreen window showing exactly vermix-render's picture over
# black, says in one line that it starts black, and SIGTERM ends it with
# status 0, the desktop shown again. weston's own screenshooter (allowed
# with --debug) takes the pictures: it waits for the next repaint, so a
# client that draws all the time keeps the screen changing under the
# cover once the run has done its ticks.
#   weston.sh VERMIX_WAYLAND VERMIX_RENDER
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2
seed=43210000
ticks=40

desktop_env
# No idle time: weston would lock its screen after five minutes.
weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 --width=1024 --height=768 \
    --socket=wayland-vermix >"$WL_TMP/compositor.log" 2>&1 &
WL_PIDS+=($!)
WL_COMPOSITOR_PID=$!
for i in $(seq 300); do
    [ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] && break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] || fail "weston did not start"
export WAYLAND_DISPLAY=wayland-vermix
weston-simple-shm >/dev/null 2>&1 &
WL_PIDS+=($!)

# shot: a picture of the output, without the unused alpha; prints its file.
shot() {
    local dir file
    dir=$(mktemp -d "$WL_TMP/shot-XXXXXX")
    (cd "$dir" && timeout 30 weston-screenshooter) || fail "weston-screenshooter took no picture"
    file=$dir.png
    convert "$dir"/wayland-screenshot-*.png -alpha off "$file"
    echo "$file"
}

# The desktop once its panel is drawn, grey at the top left, and settled:
# weston fades it in from black as it starts, and a picture taken during
# the fade is darker all over than the desktop the saver's end shows again.
settled=""
for i in $(seq 60); do
    before=$(shot)
    seen="$(pixel_of "$before" 5 5) $(pixel_of "$before" 900 600)"
    [ "$(pixel_of "$before" 5 5)" != "0,0,0" ] && [ "$seen" = "$settled" ] && break
    settled=$seen
    sleep 0.5
done
[ "$(pixel_of "$before" 5 5)" != "0,0,0" ] && [ "$seen" = "$settled" ] || fail "weston shows no settled panel"
[ "$(identify -format '%wx%h' "$before")" = 1024x768 ] || fail "weston's output is not 1024x768"
# Its only output, whatever the name: weston's pictures are of them all.
run_matching --over-black -- output "$before"
[ "$(wc -l <"$WL_TMP/vermix.err")" -eq 1 ] && grep -q '^vermix-wayland: .*crawling over black$' "$WL_TMP/vermix.err" ||
    fail "not one line saying it starts black: $(cat "$WL_TMP/vermix.err")"
kill -TERM $pid
wait_exit $pid 30 || fail "SIGTERM did not end it with status 0"
# The desktop again, but for the window that draws all the time (weston
# may fade the window out first).
start=$(date +%s%N)
for i in $(seq 120); do
    last=$(shot)
    changed=$(compare -metric AE -fuzz 2% "$last" "$before" null: 2>&1 || true)
    [ "$changed" -lt $((1024 * 768 / 10)) ] && break
    sleep 0.5
done
if [ "$changed" -ge $((1024 * 768 / 10)) ]; then
    # What the screen shows instead: the saver's last picture, or black.
    fail "the desktop is not shown again after SIGTERM: $changed pixels differ; the screen has" \
        "$(differing "$last" "$(render_picture "$render" "$before" $seed $ticks --black)") pixels other than" \
        "the saver's last picture, a mean of $(convert "$last" -format '%[fx:mean]' info:) (0 is black)"
fi
echo "the desktop shown again $(( ($(date +%s%N) - start) / 1000000 )) ms after it ended ($changed pixels differ)"
echo ok
