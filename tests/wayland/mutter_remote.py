#!/usr/bin/env python3
"""Input and pictures for the tests under a headless Mutter, the way GNOME's
own remote desktop gets them: one RemoteDesktop session linked to a
ScreenCast session of the first monitor, which stays connected for the
whole test (events sent in a session's first second may be lost, so it is
started once, at the beginning), and a ScreenCast stream through PipeWire
for each picture. Commands come one a line on stdin; each is answered on
stdout with "done COMMAND" or "failed COMMAND: WHY".

  key               press and release the space bar
  move X Y          move the pointer to (X, Y) of the first monitor
  click             press and release the left button
  shot CONNECTOR FILE
                    a PNG of that monitor as it is now
  add WxH           a virtual monitor of that size, kept until the end
  idle-time         the session's idle time in milliseconds

Usage: mutter_remote.py (in the Mutter's D-Bus session, with PipeWire)
"""

import os
import signal
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION)
SPACE = 57        # evdev KEY_SPACE
LEFT_SHIFT = 42
LEFT_BUTTON = 0x110


def call(name, path, interface, method, args=None, reply="()"):
    return BUS.call_sync(name, path, interface, method, args, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None).unpack()


def screencast(method, path, args=None, reply="()"):
    interface = "org.gnome.Mutter.ScreenCast" + (".Session" if "Session" in path else "")
    return call("org.gnome.Mutter.ScreenCast", path, interface, method, args, reply)


def remote(method, path, args=None, reply="()"):
    interface = "org.gnome.Mutter.RemoteDesktop" + (".Session" if "Session" in path else "")
    return call("org.gnome.Mutter.RemoteDesktop", path, interface, method, args, reply)


class Streams:
    """Waits for the PipeWire node of each ScreenCast stream."""

    def __init__(self):
        self.nodes = {}
        self.ready = threading.Condition()
        BUS.signal_subscribe("org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.ScreenCast.Stream",
                             "PipeWireStreamAdded", None, None, Gio.DBusSignalFlags.NONE, self.added)

    def added(self, _bus, _sender, path, _interface, _signal, parameters):
        with self.ready:
            self.nodes[path] = parameters.unpack()[0]
            self.ready.notify_all()

    def node(self, stream, seconds=30):
        with self.ready:
            self.ready.wait_for(lambda: stream in self.nodes, seconds)
            return self.nodes.get(stream)


def main():
    loop = GLib.MainLoop()
    threading.Thread(target=loop.run, daemon=True).start()
    streams = Streams()

    desktop = remote("CreateSession", "/org/gnome/Mutter/RemoteDesktop", None, "(o)")[0]
    session_id = call("org.gnome.Mutter.RemoteDesktop", desktop, "org.freedesktop.DBus.Properties", "Get",
                      GLib.Variant("(ss)", ("org.gnome.Mutter.RemoteDesktop.Session", "SessionId")), "(v)")[0]
    linked = screencast("CreateSession", "/org/gnome/Mutter/ScreenCast",
                        GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                        "(o)")[0]
    pointer_stream = screencast("RecordMonitor", linked, GLib.Variant("(sa{sv})", ("", {})), "(o)")[0]
    remote("Start", desktop)
    # The seat gains its keyboard and pointer with their first events, and
    # a client already focused learns of neither: make both now, while no
    # client is there, as devices plugged in before the test.
    time.sleep(1)
    for pressed in (True, False):
        remote("NotifyKeyboardKeycode", desktop, GLib.Variant("(ub)", (LEFT_SHIFT, pressed)))
    remote("NotifyPointerMotionAbsolute", desktop, GLib.Variant("(sdd)", (pointer_stream, 1.0, 1.0)))
    time.sleep(0.5)
    print("ready", flush=True)
    consumers = []

    def end(*_):
        for consumer in consumers:
            consumer.terminate()
        os._exit(0)
    # The test ends it with SIGTERM: the monitors' consumers go with it.
    signal.signal(signal.SIGTERM, end)

    def shot_once(connector, file):
        cast = screencast("CreateSession", "/org/gnome/Mutter/ScreenCast", GLib.Variant("(a{sv})", ({},)), "(o)")[0]
        stream = screencast("RecordMonitor", cast, GLib.Variant("(sa{sv})", (connector, {})), "(o)")[0]
        screencast("Start", cast)
        try:
            node = streams.node(stream)
            if node is None:
                raise RuntimeError("no PipeWire stream")
            subprocess.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}", "num-buffers=1", "!",
                            "videoconvert", "!", "video/x-raw,format=RGB", "!", "pngenc", "!", "filesink",
                            f"location={file}"], check=True, timeout=60, stdout=subprocess.DEVNULL)
        finally:
            screencast("Stop", cast)

    def shot(connector, file):
        # On a busy machine a stream's first buffer now and then fails to
        # come (gst-launch ends with an error): a new stream is asked for.
        for attempt in range(3):
            try:
                return shot_once(connector, file)
            except subprocess.CalledProcessError:
                if attempt == 2:
                    raise
                print(f"shot {connector}: the stream gave no picture, asking again", flush=True)

    def add(size):
        width, height = (int(v) for v in size.split("x"))
        cast = screencast("CreateSession", "/org/gnome/Mutter/ScreenCast", GLib.Variant("(a{sv})", ({},)), "(o)")[0]
        stream = screencast("RecordVirtual", cast,
                            GLib.Variant("(a{sv})", ({"is-platform": GLib.Variant("b", True)},)), "(o)")[0]
        screencast("Start", cast)
        node = streams.node(stream)
        if node is None:
            raise RuntimeError("no PipeWire stream")
        # The virtual monitor takes the size its consumer asks for, and
        # lives while it is consumed.
        consumers.append(subprocess.Popen(
            ["gst-launch-1.0", "-q", "pipewiresrc", f"path={node}", "!",
             f"video/x-raw,width={width},height={height},max-framerate=60/1", "!", "fakesink"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    for line in sys.stdin:
        command = line.split()
        if not command:
            continue
        try:
            if command[0] == "key":
                for pressed in (True, False):
                    remote("NotifyKeyboardKeycode", desktop, GLib.Variant("(ub)", (SPACE, pressed)))
            elif command[0] == "move":
                remote("NotifyPointerMotionAbsolute", desktop,
                       GLib.Variant("(sdd)", (pointer_stream, float(command[1]), float(command[2]))))
            elif command[0] == "click":
                for pressed in (True, False):
                    remote("NotifyPointerButton", desktop, GLib.Variant("(ib)", (LEFT_BUTTON, pressed)))
            elif command[0] == "shot":
                shot(command[1], command[2])
            elif command[0] == "add":
                add(command[1])
            elif command[0] == "idle-time":
                idle = call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                            "org.gnome.Mutter.IdleMonitor", "GetIdletime", None, "(t)")[0]
                print(f"idle {idle}", flush=True)
            else:
                raise RuntimeError("unknown command")
            print(f"done {line.strip()}", flush=True)
        except Exception as error:  # noqa: BLE001 - every fault is the test's to report
            print(f"failed {line.strip()}: {error}", flush=True)
    remote("Stop", desktop)
    end()


if __name__ == "__main__":
    main()
