#!/usr/bin/env bash
# Under KDE Plasma's compositor, a headless KWin (layer shell, no
# screencopy) in a D-Bus session of its own, with vermix-wayland installed
# into a folder of the test's, desktop entry and all:
#   screenshot  both outputs covered on the overlay layer, each exactly as
#               vermix-render draws its seed over the output's picture,
#               which KWin's screenshot interface gave it through that
#               desktop entry (KWin's screenshot permission checks stay
#               on); the same program not installed is refused, says so
#               in a line per output and starts black; a key ends it
#   idle        -idle 2 through ext_idle_notifier_v1: covered after 2 s
#               without input, again after a key ended the run; not while
#               an application holds an inhibition of Plasma's power
#               management (a stand-in for its policy agent, come after
#               vermix-wayland started, where org.freedesktop.ScreenSaver's
#               Inhibit leads on Plasma), at once when it lets go
#   kwin.sh VERMIX_WAYLAND VERMIX_RENDER BUILD_DIR FAKE_INPUT MODE
[ -n "${WL_IN_SESSION:-}" ] || WL_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
source "$(dirname "$0")/lib.sh"
built=$1 render=$2 build=$3 fake_input=$4 mode=$5
seed=43210000
ticks=40


# The program as a user installs it: the desktop entry there names it.
cmake --install "$build" --component wayland --prefix "$WL_TMP/usr" >/dev/null || fail "cannot install"
vermix=$WL_TMP/usr/bin/vermix-wayland
grep -qx "Exec=$vermix" "$WL_TMP/usr/share/applications/vermix-wayland.desktop" ||
    fail "the desktop entry does not name the installed program"
start_kwin "$WL_TMP/usr/share" "$fake_input"
# Something on the outputs, so that a picture taken shows.
weston-image "$(dirname "$0")/../../docs/desktop-1024x768.png" >/dev/null 2>&1 &
WL_PIDS+=($!)
# settled OUTPUT: a picture of it once two in a row are the same.
settled() {
    local last now i
    last=$(shot "$1")
    for i in $(seq 60); do
        sleep 0.5
        now=$(shot "$1")
        [ "$(differing "$now" "$last")" = 0 ] && { echo "$now"; return 0; }
        last=$now
    done
    fail "$1 does not settle"
}

case $mode in
screenshot)
    before0=$(settled Virtual-0)
    before1=$(settled Virtual-1)
    [ "$(convert "$before0" -format '%[fx:maxima]' info:)" != 0 ] || fail "nothing on Virtual-0 to take"
    run_matching -- Virtual-0 "$before0" Virtual-1 "$before1"
    [ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"
    input_say key
    wait_exit $pid 30 || fail "a key did not end it with status 0"
    uncovered_after Virtual-0 "$before0" "the end"

    # Not installed: no desktop entry names it, and KWin refuses.
    vermix=$built run_matching --over-black -- Virtual-0 "$before0"
    input_say key
    wait_exit $pid 30 || fail "a key did not end it"
    [ "$(grep -c "^vermix-wayland: KWin refused its screenshot .*NoAuthorized.* on output Virtual-[01]; it starts black\$" \
        "$WL_TMP/vermix.err")" = 2 ] && [ "$(wc -l <"$WL_TMP/vermix.err")" = 2 ] ||
        fail "not one line per output when refused: $(cat "$WL_TMP/vermix.err")"
    ;;
idle)
    before=$(settled Virtual-0)
    input_say key
    # Plasma's power management comes after vermix-wayland started, and an
    # application asks it to keep the screen as it is, as a video player
    # does through org.freedesktop.ScreenSaver.
    hold() {
        start_stand_in agent policy_agent.py
        stand_in_say agent "inhibit 4"
    }
    idle_runs "$vermix" Virtual-0 "$before" "input_say key" hold "stand_in_say agent release"
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
