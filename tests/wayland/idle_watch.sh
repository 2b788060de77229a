#!/usr/bin/env bash
# -idle under sway, through its org_kde_kwin_idle: the run covers both
# outputs after 2 s without input, a key ends it and the watch goes on; an
# application holding a Wayland idle inhibitor on a window of the other
# output, which sway heeds, keeps it away until it lets go (idle_runs).
#   idle_watch.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER IDLE_INHIBITOR
source "$(dirname "$0")/lib.sh"
vermix=$1 inhibitor=$4
start_sway
before=$(shot HEADLESS-1)
# A key from a keyboard that was not there a moment before: the pause
# lets the cover take it, as a keyboard plugged in would.
press() { wtype -s 500 -k space; }
hold() {
    swaymsg focus output HEADLESS-2 >/dev/null
    start_stand_in window "$inhibitor"
}
idle_runs "$vermix" HEADLESS-1 "$before" press hold "stand_in_say window release"
echo ok
