#!/usr/bin/env python3
"""A stand-in for KDE Plasma's power management policy agent
(org.kde.Solid.PowerManagement.PolicyAgent, which PowerDevil serves) on the
test's session bus, for what vermix-wayland reads of it: the inhibitions
applications hold, HasInhibition and the InhibitionsChanged signal, and
AddInhibition, ReleaseInhibition and ListInhibitions. On Plasma,
org.freedesktop.ScreenSaver.Inhibit (a video player) becomes an inhibition
of the screen's settings (4) here, and org.freedesktop.PowerManagement's an
inhibition of the session's interruption (1). The test holds and lets go an
inhibition by commands on stdin, one a line, each answered "done COMMAND":

  inhibit TYPES   hold an inhibition of those policies (4: as a video player)
  release         let it go
"""

import sys
import threading

from gi.repository import Gio, GLib

NAME = "org.kde.Solid.PowerManagement.PolicyAgent"
PATH = "/org/kde/Solid/PowerManagement/PolicyAgent"
XML = """
<node>
  <interface name="org.kde.Solid.PowerManagement.PolicyAgent">
    <method name="AddInhibition">
      <arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="ReleaseInhibition"><arg type="u" direction="in"/></method>
    <method name="ListInhibitions"><arg type="a(ss)" direction="out"/></method>
    <method name="HasInhibition">
      <arg type="u" direction="in"/><arg type="b" direction="out"/>
    </method>
    <signal name="InhibitionsChanged"><arg type="a(ss)"/><arg type="as"/></signal>
  </interface>
</node>
"""


class PolicyAgent:
    def __init__(self, bus):
        self.bus = bus
        self.inhibitions = {}  # cookie: (types, application, reason)
        self.next_cookie = 1
        self.lock = threading.Lock()
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object(PATH, info, self.call, None, None)

    def add(self, types, application, reason):
        with self.lock:
            cookie = self.next_cookie
            self.next_cookie += 1
            self.inhibitions[cookie] = (types, application, reason)
        self.bus.emit_signal(None, PATH, NAME, "InhibitionsChanged",
                             GLib.Variant("(a(ss)as)", ([(application, reason)], [])))
        return cookie

    def release(self, cookie):
        with self.lock:
            gone = self.inhibitions.pop(cookie, None)
        if gone:
            self.bus.emit_signal(None, PATH, NAME, "InhibitionsChanged", GLib.Variant("(a(ss)as)", ([], [gone[1]])))

    def has(self, types):
        with self.lock:
            return any(held & types for held, _, _ in self.inhibitions.values())

    def call(self, _bus, _sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "AddInhibition":
            invocation.return_value(GLib.Variant("(u)", (self.add(*args),)))
        elif method == "ReleaseInhibition":
            self.release(args[0])
            invocation.return_value(None)
        elif method == "HasInhibition":
            invocation.return_value(GLib.Variant("(b)", (self.has(args[0]),)))
        else:
            with self.lock:
                listed = [(app, reason) for _, app, reason in self.inhibitions.values()]
            invocation.return_value(GLib.Variant("(a(ss))", (listed,)))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    agent = PolicyAgent(bus)
    loop = GLib.MainLoop()
    owned = threading.Event()
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *_: owned.set(), None)
    threading.Thread(target=loop.run, daemon=True).start()
    owned.wait(10)
    print("ready", flush=True)
    held = None
    for line in sys.stdin:
        command = line.split()
        if command[:1] == ["inhibit"] and held is None:
            held = agent.add(int(command[1]), "a video player", "playing a video")
        elif command == ["release"] and held is not None:
            agent.release(held)
            held = None
        print(f"done {line.strip()}", flush=True)


if __name__ == "__main__":
    main()
