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

import threading

from gi.repository import Gio, GLib

from stand_in import serve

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
        self.held = None  # the test's inhibition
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

    def command(self, words):
        if words[:1] == ["inhibit"] and self.held is None:
            self.held = self.add(int(words[1]), "a video player", "playing a video")
        elif words == ["release"] and self.held is not None:
            self.release(self.held)
            self.held = None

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


if __name__ == "__main__":
    serve(NAME, PolicyAgent)
