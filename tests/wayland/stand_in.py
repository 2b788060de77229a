"""What the tests' stand-ins for a desktop's services share: the service's
object on the test's session bus, the name it owns there, and the test's
commands, read on stdin one a line once "ready" is printed, each answered
"done COMMAND" on stdout once done."""

import sys
import threading

from gi.repository import Gio, GLib


def serve(name, make):
    """Owns NAME on the session bus for the object make(bus) serves, whose
    command(words) does each command; returns at the end of stdin."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    service = make(bus)
    owned = threading.Event()
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, lambda *_: owned.set(), None)
    threading.Thread(target=GLib.MainLoop().run, daemon=True).start()
    owned.wait(10)
    print("ready", flush=True)
    for line in sys.stdin:
        service.command(line.split())
        print(f"done {line.strip()}", flush=True)
