#!/usr/bin/env bash
# Under GNOME's compositor, a headless Mutter (no layer shell, no
# screencopy, no Wayland idle protocol) in a D-Bus session of its own, with
# input and pictures through Mutter's remote desktop and screen cast:
#   wallpaper  both monitors covered by fullscreen windows, each exactly as
#              vermix-render draws its seed over the wallpaper set in
#              GSettings, placed as picture-options says (centered: the
#              800x600 monitor shows the middle of the 1024x768 picture);
#              one line says so; a key ends it and uncovers both
#   black      the same over black with -black, without a word
#   slideshow  the wallpaper a background description (Debian's default is
#              one): each monitor over the picture of its own size that the
#              description shows now, counted from its start time; then a
#              description that cannot be read: one line, and black
#   input      the pointer: moves of 4 pixels leave it, 5 pixels end it
#   monitor    a monitor added while it runs is covered and animated
#   idle       -idle 2: covered after 2 s without input, not while an
#              application inhibits idleness (the session manager's
#              inhibitor, read by Mutter and vermix-wayland), again after a
#              key ended a run; SIGTERM ends it, uncovered, with status 0
#   gnome.sh VERMIX_WAYLAND VERMIX_RENDER MODE
[ -n "${WL_IN_SESSION:-}" ] || WL_IN_SESSION=1 exec dbus-run-session -- bash "$0" "$@"
source "$(dirname "$0")/lib.sh"
vermix=$1 render=$2 mode=$3
seed=43210000
ticks=40


case $mode in
wallpaper|black)
    start_mutter 1024x768 800x600
    cp "$(dirname "$0")/../../docs/desktop-1024x768.png" "$WL_TMP/wallpaper.png"
    gsettings set org.gnome.desktop.background picture-uri "file://$WL_TMP/wallpaper.png"
    gsettings set org.gnome.desktop.background picture-options centered
    before0=$(shot Meta-0)
    before1=$(shot Meta-1)
    if [ "$mode" = black ]; then
        run_matching -black -- Meta-0 "$before0" Meta-1 "$before1"
    else
        convert "$WL_TMP/wallpaper.png" -crop 800x600+112+84 +repage "$WL_TMP/wallpaper-800.png"
        run_matching -- Meta-0 "$WL_TMP/wallpaper.png" Meta-1 "$WL_TMP/wallpaper-800.png"
    fi
    if [ "$mode" = black ]; then
        [ -s "$WL_TMP/vermix.err" ] && fail "unexpected messages: $(cat "$WL_TMP/vermix.err")"
    else
        [ "$(wc -l <"$WL_TMP/vermix.err")" -eq 1 ] &&
            grep -q "^vermix-wayland: .*GNOME.*wallpaper file://$WL_TMP/wallpaper.png\$" "$WL_TMP/vermix.err" ||
            fail "not one line naming the wallpaper: $(cat "$WL_TMP/vermix.err")"
    fi
    remote_say key || fail "no key"
    wait_exit $pid 30 || fail "a key did not end it with status 0"
    uncovered_after Meta-0 "$before0" "the end"
    uncovered_after Meta-1 "$before1" "the end"
    ;;
slideshow)
    start_mutter 1024x768 800x600
    desktop=$(dirname "$0")/../../docs/desktop-1024x768.png
    cp "$desktop" "$WL_TMP/large.png"
    convert "$desktop" -resize '800x600!' "$WL_TMP/small.png"
    # What the show would give if its start time were not read.
    convert "$desktop" -negate "$WL_TMP/later.png"
    # The sized pictures from last New Year's for three years, then the
    # other one: shown now only when the start is read.
    cat >"$WL_TMP/background.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<background>
  <starttime><year>$(($(date +%Y) - 1))</year><month>01</month><day>01</day>
    <hour>00</hour><minute>00</minute><second>00</second></starttime>
  <static>
    <duration>94608000.0</duration>
    <file>
      <size width="1024" height="768">$WL_TMP/large.png</size>
      <size width="800" height="600">small.png</size>
    </file>
  </static>
  <static><duration>1000000000000</duration><file>later.png</file></static>
</background>
XML
    gsettings set org.gnome.desktop.background picture-uri "file://$WL_TMP/background.xml"
    gsettings set org.gnome.desktop.background picture-options zoom
    before0=$(shot Meta-0)
    run_matching -- Meta-0 "$WL_TMP/large.png" Meta-1 "$WL_TMP/small.png"
    [ "$(wc -l <"$WL_TMP/vermix.err")" -eq 1 ] &&
        grep -q "^vermix-wayland: .*GNOME.*wallpaper file://$WL_TMP/background.xml, the pictures it shows now\$" \
            "$WL_TMP/vermix.err" || fail "not one line naming the description: $(cat "$WL_TMP/vermix.err")"
    remote_say key || fail "no key"
    wait_exit $pid 30 || fail "a key did not end it with status 0"

    printf '<background><static><duration>5</duration><file>large.png</static></background>\n' >"$WL_TMP/broken.xml"
    gsettings set org.gnome.desktop.background picture-uri "file://$WL_TMP/broken.xml"
    run_matching --over-black -- Meta-0 "$before0"
    [ "$(wc -l <"$WL_TMP/vermix.err")" -eq 1 ] &&
        grep -q "^vermix-wayland: .*wallpaper file://$WL_TMP/broken.xml cannot be read (.*): crawling over black\$" \
            "$WL_TMP/vermix.err" || fail "not one line for the broken description: $(cat "$WL_TMP/vermix.err")"
    remote_say key || fail "no key"
    wait_exit $pid 30 || fail "a key did not end it with status 0"
    ;;
input)
    start_mutter 1024x768
    # The pointer at the monitor's centre: Mutter opens a window growing from
    # its centre, and may tell the saver where the pointer is while it
    # grows, in the window's coordinates at that scale; only at the centre
    # are they those of the monitor at any scale. Twice, a second apart: a
    # move in the remote session's first moments may be lost, on a busy
    # machine later than its first second, and the saver would find the
    # pointer elsewhere.
    remote_say "move 512.5 384.5"
    sleep 1
    remote_say "move 512.5 384.5"
    before=$(shot Meta-0)
    "$vermix" -black 2>"$WL_TMP/vermix.err" &
    pid=$!
    WL_PIDS+=($pid)
    for i in $(seq 30); do covered Meta-0 "$before" && break; sleep 0.2; done
    covered Meta-0 "$before" || fail "not covered: $(cat "$WL_TMP/vermix.err")"
    # Half-pixel places: the compositor's own rounding leaves the whole
    # pixels as sent. The pointer, at 512,384, may be first seen where it
    # was as the cover came, or at its first move: the moves below go 4
    # pixels at most from either place, then 5 from the nearer.
    sleep 1.5
    remote_say "move 514.5 386.5"
    sleep 1.5
    kill -0 $pid 2>/dev/null || fail "ended by the first move, 2 pixels"
    remote_say "move 516.5 388.5"
    sleep 1.5
    kill -0 $pid 2>/dev/null || fail "ended by a move 4 pixels from where it started"
    remote_say "move 519.5 386.5"
    wait_exit $pid 30 || fail "a move 5 pixels away did not end it with status 0"
    uncovered_after Meta-0 "$before" "the end"
    ;;
monitor)
    start_mutter 1024x768
    "$vermix" -turbo 2>"$WL_TMP/vermix.err" &
    pid=$!
    WL_PIDS+=($pid)
    before=$(shot Meta-0)
    sleep 1
    remote_say "add 640x480" || fail "no monitor added"
    added=""
    for i in $(seq 50); do
        added=$(gdbus call --session -d org.gnome.Mutter.DisplayConfig -o /org/gnome/Mutter/DisplayConfig \
            -m org.gnome.Mutter.DisplayConfig.GetCurrentState | grep -o "('[A-Za-z]*-[0-9]*'" | tr -d "('" |
            grep -v '^Meta-0$' | head -n1 || true)
        [ -n "$added" ] && break
        sleep 0.1
    done
    [ -n "$added" ] || fail "Mutter shows no second monitor"
    moving=""
    for i in $(seq 20); do
        first=$(shot "$added")
        if [ "$(identify -format '%wx%h' "$first")" = 640x480 ] && [ "$(differing "$(shot "$added")" "$first")" != 0 ]; then
            moving=yes
            break
        fi
        sleep 0.2
    done
    [ -n "$moving" ] || fail "the added monitor $added is not covered with crawlers moving"
    kill -0 $pid || fail "vermix-wayland ended: $(cat "$WL_TMP/vermix.err")"
    remote_say key
    wait_exit $pid 30 || fail "a key did not end it"
    echo "the added monitor $added was covered"
    ;;
idle)
    # The session manager before Mutter, which reads it when it starts.
    desktop_env
    start_stand_in session session_manager.py
    start_mutter 1024x768
    before=$(shot Meta-0)
    # The session's idle time counts from its last input: this key.
    remote_say key
    idle_runs "$vermix" Meta-0 "$before" "remote_say key" "stand_in_say session inhibit" \
        "stand_in_say session uninhibit"
    ;;
*) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
