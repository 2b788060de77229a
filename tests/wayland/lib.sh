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
    stop_processes "${WL_PIDS[@]}"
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

# desktop_env: the private folders a GNOME or KDE session needs, set for
# the compositor, its helpers and vermix-wayland alike; the settings
# (GSettings) kept in a file the test writes.
desktop_env() {
    mkdir -p -m 700 "$WL_TMP/run"
    mkdir -p "$WL_TMP/home/.config" "$WL_TMP/home/.cache" "$WL_TMP/home/.local/share"
    export XDG_RUNTIME_DIR="$WL_TMP/run" HOME="$WL_TMP/home" XDG_CONFIG_HOME="$WL_TMP/home/.config" \
        XDG_CACHE_HOME="$WL_TMP/home/.cache" XDG_DATA_HOME="$WL_TMP/home/.local/share" GSETTINGS_BACKEND=keyfile
    unset DISPLAY WAYLAND_DISPLAY
}

# start_mutter [SIZE...]: a headless Mutter with one virtual monitor per
# size (default 1024x768), named Meta-0, Meta-1 ... from left to right, and
# PipeWire for its pictures; then mutter_remote.py, which the test talks to
# with remote_say, and which takes the pictures `shot` names from then on.
# The caller runs in a D-Bus session of its own (dbus-run-session).
start_mutter() {
    [ -d "$WL_TMP/run" ] || desktop_env
    local sizes=("$@") monitors=() size
    [ ${#sizes[@]} -eq 0 ] && sizes=(1024x768)
    for size in "${sizes[@]}"; do monitors+=(--virtual-monitor "$size"); done
    pipewire >"$WL_TMP/pipewire.log" 2>&1 &
    WL_PIDS+=($!)
    wireplumber >"$WL_TMP/wireplumber.log" 2>&1 &
    WL_PIDS+=($!)
    mutter --headless --wayland --no-x11 "${monitors[@]}" --wayland-display=wayland-vermix \
        >"$WL_TMP/compositor.log" 2>&1 &
    WL_PIDS+=($!)
    WL_COMPOSITOR_PID=$!
    local i
    for i in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] && gdbus introspect --session -d org.gnome.Mutter.ScreenCast \
            -o /org/gnome/Mutter/ScreenCast >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] || fail "mutter did not start"
    export WAYLAND_DISPLAY=wayland-vermix
    start_stand_in remote mutter_remote.py
    shot() { mutter_shot "$1"; }
}

# remote_say COMMAND: mutter_remote.py does COMMAND; false, with its answer
# on stderr, when it cannot.
remote_say() { stand_in_say remote "$1"; }

# mutter_shot CONNECTOR: a picture of that monitor now; prints its file.
mutter_shot() {
    local file
    file=$(mktemp "$WL_TMP/shot-$1-XXXXXX.png")
    remote_say "shot $1 $file" || fail "no picture of $1"
    echo "$file"
}

# start_kwin DATA_DIR FAKE_INPUT: a headless KWin with two 1024x768 outputs,
# Virtual-0 and Virtual-1, which reads desktop entries from DATA_DIR too;
# then the fake input client the test talks to with input_say, and `shot`
# taking pictures through KWin's screenshot interface. KWin's Wayland
# permission checks are off, for the fake input only: its screenshot
# interface still asks for a desktop entry, which this test's picture taker
# has in a folder of the test's own. The caller runs in a D-Bus session of
# its own (dbus-run-session).
start_kwin() {
    desktop_env
    mkdir -p "$WL_TMP/data/applications" "$WL_TMP/bin"
    # KWin takes the first entry whose Exec is the caller's executable: this
    # one stands in for the interpreter's own (python3.11.desktop), whose id
    # it takes.
    local python
    python=$(readlink -f /usr/bin/python3)
    printf '[Desktop Entry]\nType=Application\nName=test pictures\nExec=%s\nNoDisplay=true\n%s\n' \
        "$python" "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2" \
        >"$WL_TMP/data/applications/$(basename "$python").desktop"
    export XDG_DATA_DIRS="$1:$WL_TMP/data:/usr/share"
    # KWin reads the desktop entries from KDE's service cache, made here
    # before it starts, as a Plasma session has it.
    kbuildsycoca5 --noincremental >"$WL_TMP/sycoca.log" 2>&1 || fail "kbuildsycoca5: $(cat "$WL_TMP/sycoca.log")"
    # A plain copy: the installed binary carries a file capability that a
    # sandbox may refuse.
    cp "$(command -v kwin_wayland)" "$WL_TMP/bin/kwin_wayland"
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$WL_TMP/bin/kwin_wayland" --virtual --width 1024 --height 768 \
        --output-count 2 --socket wayland-vermix >"$WL_TMP/compositor.log" 2>&1 &
    WL_PIDS+=($!)
    WL_COMPOSITOR_PID=$!
    local i
    for i in $(seq 150); do
        [ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] && gdbus introspect --session -d org.kde.KWin \
            -o /org/kde/KWin/ScreenShot2 >/dev/null 2>&1 && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/wayland-vermix" ] || fail "kwin_wayland did not start"
    export WAYLAND_DISPLAY=wayland-vermix
    start_stand_in input "$2"
    shot() {
        local file
        file=$(mktemp "$WL_TMP/shot-$1-XXXXXX.png")
        /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/kwin_shot.py" "$1" "$file" || fail "no picture of $1"
        echo "$file"
    }
}

# input_say COMMAND: the fake input client sends COMMAND (kwin_fake_input.cpp).
input_say() { stand_in_say input "$1"; }

# start_stand_in NAME COMMAND...: a stand-in for something of the desktop's
# (a service on the test's session bus, an application), COMMAND reading
# commands on stdin and answering "done COMMAND" once it printed "ready",
# which the test talks to with stand_in_say NAME COMMAND. A Python program
# of this folder is named by its file alone.
declare -A WL_STAND_INS=()
start_stand_in() {
    local name=$1 fd i
    shift
    # Debian's python3, with its GObject bindings.
    [[ $1 == *.py ]] && set -- /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/$1" "${@:2}"
    mkfifo "$WL_TMP/$name.commands"
    "$@" <"$WL_TMP/$name.commands" >"$WL_TMP/$name.log" 2>&1 &
    WL_PIDS+=($!)
    exec {fd}>"$WL_TMP/$name.commands"
    WL_STAND_INS[$name]=$fd
    for i in $(seq 300); do
        grep -q '^ready' "$WL_TMP/$name.log" && return 0
        sleep 0.1
    done
    fail "the stand-in $* did not start: $(cat "$WL_TMP/$name.log")"
}

# stand_in_say NAME COMMAND: the stand-in NAME does COMMAND; false, with
# its answer on stderr, when it says it cannot ("failed COMMAND: WHY").
stand_in_say() {
    local seen i answer
    seen=$(wc -l <"$WL_TMP/$1.log")
    echo "$2" >&"${WL_STAND_INS[$1]}"
    for i in $(seq 600); do
        answer=$(tail -n +$((seen + 1)) "$WL_TMP/$1.log" |
            awk -v done="done $2" -v failed="failed $2:" '$0 == done || index($0, failed) == 1 {print; exit}')
        case $answer in
            done*) return 0 ;;
            failed*) echo "$answer" >&2; return 1 ;;
        esac
        sleep 0.1
    done
    fail "the stand-in $1 did not answer '$2' in 60 s: $(tail -n 5 "$WL_TMP/$1.log")"
}

# run_matching [--over-black] [OPTION...] -- OUTPUT PICTURE [OUTPUT PICTURE...]:
# starts $vermix -turbo -seed $seed -ticks $ticks with the options given
# (its process in $pid, its messages in $WL_TMP/vermix.err), then waits, 60 s
# at most for each, until the n-th OUTPUT (from 0) shows exactly
# $render's picture for seed + n over PICTURE, or over black at PICTURE's
# size (with -black, or --over-black where the program starts black on its
# own). Prints how soon each did.
run_matching() {
    local options=() over=() n=0 since expected
    while [ "$1" != -- ]; do
        case $1 in
            --over-black) over=(--black) ;;
            -black) over=(--black); options+=("$1") ;;
            *) options+=("$1") ;;
        esac
        shift
    done
    shift
    since=$(date +%s%N)
    "$vermix" -turbo -seed "$seed" -ticks "$ticks" "${options[@]}" 2>"$WL_TMP/vermix.err" &
    pid=$!
    WL_PIDS+=($pid)
    while [ $# -gt 0 ]; do
        expected=$(render_picture "$render" "$2" $((seed + n)) "$ticks" "${over[@]}")
        wait_equal "$1" "$expected" 60 ||
            fail "$1 is not vermix-render's picture over ${over:+black at the size of }$2: $(cat "$WL_TMP/vermix.err")"
        echo "$1 showed vermix-render's picture $(( ($(date +%s%N) - since) / 1000000 )) ms after the start"
        shift 2
        n=$((n + 1))
    done
}

# covered OUTPUT BEFORE: true when OUTPUT differs from BEFORE, a picture of
# it uncovered.
covered() { [ "$(differing "$(shot "$1")" "$2")" != 0 ]; }

# idle_runs VERMIX OUTPUT BEFORE PRESS HOLD LET_GO: what -idle does on
# every desktop, run just after the session's last input, OUTPUT showing
# BEFORE while uncovered; PRESS, HOLD and LET_GO are the test's commands
# for a key, an application that inhibits idleness, and its letting go.
# vermix-wayland -idle 2 covers nothing at once, then covers 2 s or more
# after that input; a key ends the run but not the watch, which covers
# again; while an application inhibits, a key ends the run and nothing
# covers for 5 s (more than twice the idle time); once it lets go, it
# covers again; SIGTERM ends it with status 0, uncovered, without a word.
# Prints how soon each cover came and went.
idle_runs() {
    local vermix=$1 output=$2 before=$3 press=$4 hold=$5 let_go=$6 pid took
    WL_SINCE=$(date +%s%N)
    "$vermix" -idle 2 -black 2>"$WL_TMP/vermix.err" &
    pid=$!
    WL_PIDS+=($pid)
    covered "$output" "$before" && fail "covered at once"
    took=$(idle_covered "the start")
    echo "first run covered $took ms after the last input"
    [ "$took" -ge 2000 ] || fail "covered $took ms after the last input, before 2 s"
    $press
    idle_uncovered "a key"
    kill -0 $pid || fail "a key ended the idle watch: $(cat "$WL_TMP/vermix.err")"
    took=$(idle_covered "a key ended the first run")
    echo "second run covered $took ms after the key"
    $hold
    $press
    idle_uncovered "a key"
    sleep 5
    covered "$output" "$before" && fail "covered while an application inhibits idleness"
    $let_go
    WL_SINCE=$(date +%s%N)
    took=$(idle_covered "the inhibitor went")
    echo "covered $took ms after the inhibitor went"
    kill -TERM $pid
    wait_exit $pid 30 || fail "SIGTERM did not end it with status 0"
    uncovered_after "$output" "$before" SIGTERM
    [ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"
    return 0
}

# idle_covered WHAT / idle_uncovered WHAT: idle_runs' waits, for $output
# and $before, 30 s at most; the first prints the milliseconds since
# $WL_SINCE, the second sets WL_SINCE to when the cover went.
idle_covered() {
    local i
    for i in $(seq 300); do
        covered "$output" "$before" && { echo $(( ($(date +%s%N) - WL_SINCE) / 1000000 )); return 0; }
        sleep 0.1
    done
    fail "not covered 30 s after $1: $(cat "$WL_TMP/vermix.err")"
}
idle_uncovered() {
    local pressed
    pressed=$(date +%s%N)
    uncovered_after "$output" "$before" "$1"
    WL_SINCE=$pressed
}

# uncovered_after OUTPUT BEFORE WHAT: waits, 30 s at most, until OUTPUT
# shows BEFORE again once the cover went (Mutter and KWin animate a
# closing window away after its program has gone); prints how soon.
uncovered_after() {
    local i since
    since=$(date +%s%N)
    for i in $(seq 300); do
        if ! covered "$1" "$2"; then
            echo "$1 uncovered $(( ($(date +%s%N) - since) / 1000000 )) ms after $3"
            return 0
        fi
        sleep 0.1
    done
    fail "$1 still covered 30 s after $3: $(cat "$WL_TMP/vermix.err" 2>/dev/null)"
}

# wait_equal OUTPUT EXPECTED SECONDS: true once OUTPUT shows exactly the
# picture EXPECTED within the time (a run with -ticks has done its ticks
# and the compositor shows them); else false, with the pixels that still
# differ on stderr. For compositors whose pictures take a while to come.
wait_equal() {
    local i now
    for i in $(seq $(($3 * 2))); do
        now=$(shot "$1")
        [ "$(differing "$now" "$2")" = 0 ] && return 0
        sleep 0.5
    done
    echo "$1 differs from $2 in $(differing "$now" "$2") pixels" >&2
    return 1
}
