#!/usr/bin/env python3
"""A stand-in for GNOME's session manager (org.gnome.SessionManager) on the
test's session bus, for what a headless Mutter and vermix-wayland read of
it: the idle inhibitors applications hold, as the InhibitedActions flags
and their PropertiesChanged signal, and Inhibit, Uninhibit and IsInhibited.
The test holds and lets go an idle inhibitor by commands on stdin, one a
line, each answered "done COMMAND" on stdout:

  inhibit      hold an idle inhibitor (flag 8), as a video player does
  uninhibit    let it go

Start it before Mutter, which reads the session manager when it starts.
"""

from gi.repository import Gio, GLib

from stand_in import serve

IDLE = 8
XML = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg type="s" name="app_id" direction="in"/>
      <arg type="u" name="toplevel_xid" direction="in"/>
      <arg type="s" name="reason" direction="in"/>
      <arg type="u" name="flags" direction="in"/>
      <arg type="u" name="cookie" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" name="cookie" direction="in"/></method>
    <method name="IsInhibited">
      <arg type="u" name="flags" direction="in"/>
      <arg type="b" name="is_inhibited" direction="out"/>
    </method>
    <property name="InhibitedActions" type="u" access="read"/>
  </interface>
</node>
"""


class SessionManager:
    def __init__(self, bus):
        self.bus = bus
        self.inhibitors = {}
        self.next_cookie = 1
        self.held = None  # the test's inhibitor
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        bus.register_object("/org/gnome/SessionManager", info, self.call, self.get, None)

    def actions(self):
        flags = 0
        for value in self.inhibitors.values():
            flags |= value
        return flags

    def changed(self):
        self.bus.emit_signal(None, "/org/gnome/SessionManager", "org.freedesktop.DBus.Properties",
                             "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", ("org.gnome.SessionManager",
                                                         {"InhibitedActions": GLib.Variant("u", self.actions())},
                                                         [])))

    def inhibit(self, flags):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.inhibitors[cookie] = flags
        self.changed()
        return cookie

    def uninhibit(self, cookie):
        self.inhibitors.pop(cookie, None)
        self.changed()

    def command(self, words):
        if words == ["inhibit"] and self.held is None:
            self.held = self.inhibit(IDLE)
        elif words == ["uninhibit"] and self.held is not None:
            self.uninhibit(self.held)
            self.held = None

    def call(self, _bus, _sender, _path, _interface, method, parameters, invocation):
        args = parameters.unpack()
        if method == "Inhibit":
            invocation.return_value(GLib.Variant("(u)", (self.inhibit(args[3]),)))
        elif method == "Uninhibit":
            self.uninhibit(args[0])
            invocation.return_value(None)
        else:
            invocation.return_value(GLib.Variant("(b)", ((self.actions() & args[0]) != 0,)))

    def get(self, _bus, _sender, _path, _interface, _name):
        return GLib.Variant("u", self.actions())


if __name__ == "__main__":
    serve("org.gnome.SessionManager", SessionManager)
