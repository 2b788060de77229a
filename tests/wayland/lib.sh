# Shared by the Wayland end-to-end tests: a private headless sway with known
# outputs and a known picture on them, run as an unprivileged user (sway
# will not run as root), and clean-up of everything a test started. Sway
# runs on its headless backend, or on its X11 backend over a private Xvfb
# (use_x11_backend), where an output can be taken away.
set -euo pipefail

# start_xvfb and its clean-up; what follows here replaces its fail and trap.
source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

WL_TMP=$(mktemp -d /tmp/vermix-wayland-test.XXXXXX)
chmod 755 "$WL_TMP"
WL_PIDS=()
# The user the compositor runs as when the tests run as root.
WL_USER=vermix-wayland-test

wl_cleanup() {
    local pid
    for pid in "${WL_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${WL_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$WL_TMP"
    x11_cleanup
}
trap wl_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WL_TMP/compositor.log" ] && tail -n 20 "$WL_TMP/compositor.log" >&2
    exit 1
}

# as_compositor_user COMMAND...: runs COMMAND as the compositor's user.
# It replaces the calling (sub)shell, so that the process id the caller
# holds is the command's own: setpriv changes user without a process of
# its own in between (runuser would stay as a parent that passes on no
# signal, leaving the compositor behind at clean-up).
as_compositor_user() {
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid "$WL_USER" --regid "$WL_USER" --init-groups -- "$@"
    else
        exec "$@"
    fi
}

# make_compositor_user: the compositor's user, made once, when running as
# root. Tests side by side may make it at the same moment, and useradd
# refuses while another holds the user database: it tries again.
make_compositor_user() {
    local i
    [ "$(id -u)" -eq 0 ] || return 0
    for i in $(seq 100); do
        id "$WL_USER" >/dev/null 2>&1 && return 0
        useradd --system --no-create-home --shell /usr/sbin/nologin "$WL_USER" 2>/dev/null && return 0
        sleep 0.2
    done
    fail "could not make the user $WL_USER"
}

# use_x11_backend CLOSE_X11_OUTPUT: the next start_sway runs sway on its
# X11 backend, each output a window of a private Xvfb, so that the test can
# take an output away as a compositor really does (close_x11_output NAME).
# The outputs are then named X11-1, X11-2 ... (WL_PREFIX).
use_x11_backend() {
    # Larger than the windows, so that the X pointer, in the middle of the
    # screen, is over none of them.
    start_xvfb 3000x2000 || fail "Xvfb did not start"
    WL_X11_DISPLAY=$DISPLAY
    unset DISPLAY
    DISPLAY=$WL_X11_DISPLAY "$1" || fail "could not prepare the X display"
    WL_BACKEND=x11
    WL_PREFIX=X11
}
WL_BACKEND=headless
WL_PREFIX=HEADLESS

# start_sway [CONFIG LINES...]: starts a sway with the two outputs
# $WL_PREFIX-1 (1024x768 at 0,0) and $WL_PREFIX-2 (800x600 at 1024,0) (only
# the first with WL_OUTPUTS=1), a picture on each, and the extra config
# lines given; exports
# XDG_RUNTIME_DIR, WAYLAND_DISPLAY and SWAYSOCK for the clients.
start_sway() {
    make_compositor_user
    mkdir -m 700 "$WL_TMP/run"
    [ "$(id -u)" -eq 0 ] && chown "$WL_USER" "$WL_TMP/run"
    # The synthetic desktop of the README: something in every part, so that
    # a field placed, turned or coloured wrong shows.
    cp "$(dirname "${BASH_SOURCE[0]}")/../../docs/desktop-1024x768.png" "$WL_TMP/picture.png"
    chmod 644 "$WL_TMP/picture.png"
    {
        echo "output $WL_PREFIX-1 resolution 1024x768 position 0 0"
        echo "output $WL_PREFIX-2 resolution 800x600 position 1024 0"
        echo "output * bg $WL_TMP/picture.png fill"
        echo "seat * hide_cursor 0"
        local line
        for line in "$@"; do echo "$line"; done
    } >"$WL_TMP/sway.conf"
    chmod 644 "$WL_TMP/sway.conf"
    local backend=(WLR_HEADLESS_OUTPUTS="${WL_OUTPUTS:-2}")
    [ "$WL_BACKEND" = x11 ] && backend=(WLR_X11_OUTPUTS="${WL_OUTPUTS:-2}" DISPLAY="$WL_X11_DISPLAY")
    (cd "$WL_TMP" && as_compositor_user env -i PATH=/usr/bin:/bin HOME="$WL_TMP" XDG_RUNTIME_DIR="$WL_TMP/run" \
        WLR_BACKENDS="$WL_BACKEND" WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${backend[@]}" \
        sway --config "$WL_TMP/sway.conf" >"$WL_TMP/compositor.log" 2>&1) &
    WL_PIDS+=($!)
    WL_COMPOSITOR_PID=$!
    export XDG_RUNTIME_DIR="$WL_TMP/run"
    local i sock
    for i in $(seq 300); do
        sock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1 || true)
        if [ -n "$sock" ] && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && SWAYSOCK=$sock swaymsg -t get_outputs >/dev/null 2>&1; then
            export SWAYSOCK=$sock WAYLAND_DISPLAY=wayland-1
            unset DISPLAY
            # The backgrounds are drawn by swaybg, a client of its own:
            # wait until both outputs show the picture.
            for i in $(seq 300); do
                if [ "$(pixel_of "$(shot "$WL_PREFIX-${WL_OUTPUTS:-2}")" 10 10)" != "0,0,0" ] &&
                   [ "$(pixel_of "$(shot "$WL_PREFIX-1")" 10 10)" != "0,0,0" ]; then
                    return 0
                fi
                sleep 0.1
            done
            fail "sway shows no background"
        fi
        sleep 0.1
    done
    fail "sway did not start"
}

# start_relay: a relay (wayland_relay.py) on a socket of its own,
# WL_RELAY_DISPLAY, between a program started on it and sway, which adds
# the events relay_say asks for.
start_relay() {
    mkfifo "$WL_TMP/relay.commands"
    python3 "$(dirname "${BASH_SOURCE[0]}")/wayland_relay.py" --listen "$XDG_RUNTIME_DIR/relay-0" \
        --upstream "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" --commands "$WL_TMP/relay.commands" >"$WL_TMP/relay.log" 2>&1 &
    WL_PIDS+=($!)
    local i
    for i in $(seq 300); do
        grep -q '^listening' "$WL_TMP/relay.log" && { WL_RELAY_DISPLAY=relay-0; return 0; }
        sleep 0.1
    done
    fail "the relay did not start: $(cat "$WL_TMP/relay.log")"
}

# relay_say COMMAND: the relay adds the events of COMMAND (off NAME, on
# NAME, touch NAME); false, with its answer on stderr, when it cannot.
relay_say() {
    local seen i answer
    seen=$(wc -l <"$WL_TMP/relay.log")
    echo "$1" >"$WL_TMP/relay.commands"
    for i in $(seq 300); do
        answer=$(tail -n +$((seen + 1)) "$WL_TMP/relay.log" | grep -m1 -e "^done $1\$" -e "^failed $1:" || true)
        case $answer in
            done*) return 0 ;;
            failed*) echo "$answer" >&2; return 1 ;;
        esac
        sleep 0.1
    done
    echo "the relay did not answer '$1'" >&2
    return 1
}

# render_picture RENDER BEFORE SEED TICKS [OPTIONS...]: vermix-render's
# picture, with -turbo, for an output of BEFORE's size whose picture was
# BEFORE (OPTIONS: more of vermix-render's, or --black for none); prints
# its file's name.
render_picture() {
    local render=$1 before=$2 seed=$3 ticks=$4 background=(--background "$2")
    shift 4
    if [ "${1:-}" = --black ]; then background=(); shift; fi
    "$render" --size "$(identify -format '%wx%h' "$before")" --seed "$seed" --ticks "$ticks" --turbo \
        "${background[@]}" "$@" --out "$before.$seed.$ticks.png"
    echo "$before.$seed.$ticks.png"
}

# shot OUTPUT: a screenshot of one output, in a file of its own (shot runs
# in a subshell, so no counter would outlive it); prints the file's name.
shot() {
    local file
    file=$(mktemp "$WL_TMP/shot-$1-XXXXXX.png")
    grim -o "$1" "$file"
    echo "$file"
}

# pixel_of FILE X Y: "r,g,b".
pixel_of() {
    convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# differing A B: how many pixels differ between two pictures of one size.
differing() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

# wait_exit PID SECONDS
source "$(dirname "${BASH_SOURCE[0]}")/../processes.sh"

# wait_covered OUTPUT SECONDS BEFORE: true once OUTPUT's picture differs
# from BEFORE (a screenshot of it) within the time.
wait_covered() {
    local i
    for i in $(seq $(($2 * 10))); do
        [ "$(differing "$(shot "$1")" "$3")" != 0 ] && return 0
        sleep 0.1
    done
    return 1
}

# crawled OUTPUT: true when the middle of OUTPUT shows crawlers' bodies,
# whose colour the desktop's picture has nowhere: the program covers it.
crawled() {
    local file
    file=$(shot "$1" 2>/dev/null) || return 1
    convert "$file" -gravity center -crop 64x64+0+0 -depth 8 txt:- | grep -i '#FFF0C0' >/dev/null
}

# moving OUTPUT SECONDS: true once two pictures of OUTPUT in a row differ
# within the time: something draws there.
moving() {
    local i last now
    last=$(shot "$1")
    for i in $(seq $(($2 * 5))); do
        sleep 0.2
        now=$(shot "$1")
        [ "$(differing "$now" "$last")" != 0 ] && return 0
        last=$now
    done
    return 1
}

# wait_still OUTPUT SECONDS BEFORE: waits until OUTPUT differs from BEFORE
# and two pictures of it 0.3 s apart are the same (a run with -ticks has
# done its ticks); prints the last picture's file. False on a timeout.
wait_still() {
    local i last now
    last=$(shot "$1")
    for i in $(seq $(($2 * 3))); do
        sleep 0.3
        now=$(shot "$1")
        if [ "$(differing "$now" "$3")" != 0 ] && [ "$(differing "$now" "$last")" = 0 ]; then
            echo "$now"
            return 0
        fi
        last=$now
    done
    return 1
}
