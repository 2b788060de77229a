#!/usr/bin/env bash
# An output taken away while it runs: sway on its X11 backend destroys the
# output when its window is closed, as it would an unplugged monitor. The
# program lets go of everything it had for that output (its cover, surface
# and buffers, its output), the other output goes on, and a key still ends
# it with status 0, uncovering what is left.
#   outputs_go.sh VERMIX_WAYLAND VERMIX_RENDER VIRTUAL_POINTER CLOSE_X11_OUTPUT
source "$(dirname "$0")/lib.sh"
vermix=$1 close=$4
use_x11_backend "$close"
start_sway

before1=$(shot X11-1)
before2=$(shot X11-2)
# The protocol log shows what it sends for the output that goes.
WAYLAND_DEBUG=client "$vermix" 2>"$WL_TMP/vermix.log" &
pid=$!
WL_PIDS+=($pid)
wait_covered X11-1 30 "$before1" && wait_covered X11-2 30 "$before2" || fail "not covered"

DISPLAY=$WL_X11_DISPLAY "$close" X11-2 || fail "could not close the window of X11-2"
gone=""
for i in $(seq 300); do
    if ! swaymsg -t get_outputs | grep -q '"name": "X11-2"'; then gone=1; break; fi
    sleep 0.1
done
[ -n "$gone" ] || fail "sway still has X11-2"

# Each object made for the output that went is let go after the compositor
# said it went: its cover (layer surface), its surface, both its buffers
# and the output itself. Looked for in the log until they are, or for 30 s.
python3 - "$WL_TMP/vermix.log" <<'PY' || fail "what was made for X11-2 was not let go"
import re
import sys
import time


def not_let_go():
    """What is still held for the output that went, and how many things."""
    lines = open(sys.argv[1], errors="replace").read().splitlines()
    removed = next((i for i, line in enumerate(lines) if ".global_remove(" in line), None)
    if removed is None:
        return ["(the compositor's word that the output went is not in the log yet)"], 0
    name = re.search(r"global_remove\((\d+)\)", lines[removed]).group(1)
    before, after = "\n".join(lines[:removed]), "\n".join(lines[removed:])
    output = re.search(rf'bind\({name}, "wl_output", \d+, new id \[unknown\]@(\d+)\)', before).group(1)
    cover = re.search(rf"get_layer_surface\(new id zwlr_layer_surface_v1@(\d+), wl_surface@(\d+), "
                      rf"wl_output@{output},", before)
    layer, surface = cover.groups()
    buffers = set(re.findall(rf"-> wl_surface@{surface}\.attach\(wl_buffer@(\d+)", before[cover.end():]))
    wanted = [f"zwlr_layer_surface_v1@{layer}.destroy()", f"wl_surface@{surface}.destroy()",
              f"wl_output@{output}.release()"] + [f"wl_buffer@{b}.destroy()" for b in sorted(buffers)]
    if len(buffers) < 2:
        return [f"two buffers attached (only {len(buffers)})"], len(wanted)
    return [w for w in wanted if f"-> {w}" not in after], len(wanted)


deadline = time.monotonic() + 30
missing, wanted = not_let_go()
while missing and time.monotonic() < deadline:
    time.sleep(0.2)
    missing, wanted = not_let_go()
print(f"after the output went: {wanted - len(missing)} of {wanted} objects let go"
      + (f"; not {missing}" if missing else ""))
sys.exit(1 if missing else 0)
PY
kill -0 $pid 2>/dev/null || fail "vermix-wayland ended when an output went: $(grep -v '^\[' "$WL_TMP/vermix.log" | tail -n 5)"
moving X11-1 30 || fail "the output left stopped"

wtype -s 500 -k Escape
wait_exit $pid 30 || fail "a key did not end it after an output went"
[ "$(differing "$(shot X11-1)" "$before1")" = 0 ] || fail "X11-1 is still covered"
! grep '^vermix-wayland:' "$WL_TMP/vermix.log" || fail "it complained"
echo ok
