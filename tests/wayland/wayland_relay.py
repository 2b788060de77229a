#!/usr/bin/env python3
"""A Wayland relay for the tests: it sits between one program and the
compositor, passes every message and file descriptor both ways unchanged,
and on command adds events of its own that the compositor here cannot
send: an output powered off or on (zwlr_output_power_v1.mode), and a touch
(wl_touch.down and frame) on an output's layer surface, on a seat that
announced touch.

It reads just enough of the messages (header: object id, then size << 16
| opcode) to know the program's objects: the registry's bindings, each
output's name (from xdg-output), the power objects and layer surfaces made
for each output, the seats' touch capability and touch objects, and which
ids the compositor has freed. Events it adds go in between whole messages.

Usage: wayland_relay.py --listen SOCKET --upstream SOCKET --commands FIFO

Commands, one a line on the FIFO; each answered on stdout by one line,
"done COMMAND" or "failed COMMAND: why":
  off NAME     mode(off) to every power object of output NAME
  on NAME      mode(on) to the same
  touch NAME   a touch down, then a frame, at the middle of NAME's cover
"""

import argparse
import os
import select
import socket
import struct
import sys

MAX_FDS = 28  # the most descriptors libwayland sends with one message
TOUCH = 4     # wl_seat.capability.touch


def string_at(body, at):
    """A wl string argument at offset `at`: (text, offset after it)."""
    (length,) = struct.unpack_from("<I", body, at)
    text = body[at + 4:at + 4 + max(length - 1, 0)].decode(errors="replace")
    return text, at + 4 + ((length + 3) & ~3)


class Side:
    """One direction of a connection: bytes read but not yet whole
    messages, and descriptors not yet passed on."""

    def __init__(self, sock):
        self.sock, self.pending, self.fds = sock, b"", []

    def read(self):
        data, fds, _, _ = socket.recv_fds(self.sock, 65536, MAX_FDS)
        self.pending += data
        self.fds += fds
        return bool(data)

    def messages(self):
        """The whole messages read so far, taken out of `pending`."""
        whole = []
        while len(self.pending) >= 8:
            obj, word = struct.unpack_from("<II", self.pending)
            size = word >> 16
            if size < 8 or len(self.pending) < size:
                break
            whole.append((obj, word & 0xFFFF, self.pending[8:size], self.pending[:size]))
            self.pending = self.pending[size:]
        return whole


def send(sock, data, fds=()):
    """All of `data`, the descriptors with its first bytes."""
    fds = list(fds)
    while data:
        sent = socket.send_fds(sock, [data], fds) if fds else sock.send(data)
        for fd in fds:
            os.close(fd)
        fds, data = [], data[sent:]


class Connection:
    def __init__(self, client, upstream):
        self.client, self.server = Side(client), Side(upstream)
        self.interfaces = {1: "wl_display"}   # object id -> interface
        self.bound_output = {}                # wl_output id -> its global name
        self.output_names = {}                # wl_output id -> name, from xdg-output
        self.xdg_of = {}                      # zxdg_output_v1 id -> wl_output id
        self.power_of = {}                    # zwlr_output_power_v1 id -> wl_output id
        self.cover_of = {}                    # wl_output id -> (wl_surface id, width, height)
        self.layer_of = {}                    # zwlr_layer_surface_v1 id -> (wl_surface id, wl_output id)
        self.seat_caps = {}                   # wl_seat id -> capabilities
        self.touch_of = {}                    # wl_touch id -> wl_seat id
        self.serial = 0x7000_0000

    def forget(self, obj):
        for table in (self.interfaces, self.bound_output, self.output_names, self.xdg_of, self.power_of,
                      self.layer_of, self.seat_caps, self.touch_of):
            table.pop(obj, None)

    # The program's requests: what it makes and destroys.
    def request(self, obj, opcode, body):
        kind = self.interfaces.get(obj)
        args = lambda n: struct.unpack_from("<" + "I" * n, body)  # noqa: E731
        if kind == "wl_display" and opcode == 1:
            self.interfaces[args(1)[0]] = "wl_registry"
        elif kind == "wl_registry" and opcode == 0:
            (name,) = args(1)
            interface, at = string_at(body, 4)
            _, new = struct.unpack_from("<II", body, at)
            self.interfaces[new] = interface
            if interface == "wl_output":
                self.bound_output[new] = name
        elif kind == "zxdg_output_manager_v1" and opcode == 1:
            new, output = args(2)
            self.interfaces[new] = "zxdg_output_v1"
            self.xdg_of[new] = output
        elif kind == "zwlr_output_power_manager_v1" and opcode == 0:
            new, output = args(2)
            self.interfaces[new] = "zwlr_output_power_v1"
            self.power_of[new] = output
        elif kind == "zwlr_layer_shell_v1" and opcode == 0:
            new, surface, output = args(3)
            self.interfaces[new] = "zwlr_layer_surface_v1"
            self.layer_of[new] = (surface, output)
        elif kind == "wl_seat" and opcode == 2:
            (new,) = args(1)
            self.interfaces[new] = "wl_touch"
            self.touch_of[new] = obj

    # The compositor's events: names, sizes, capabilities and freed ids.
    def event(self, obj, opcode, body):
        kind = self.interfaces.get(obj)
        if kind == "wl_display" and opcode == 1:
            self.forget(struct.unpack_from("<I", body)[0])
        elif kind == "zxdg_output_v1" and opcode == 3 and obj in self.xdg_of:
            self.output_names[self.xdg_of[obj]] = string_at(body, 0)[0]
        elif kind == "zwlr_layer_surface_v1" and opcode == 0 and obj in self.layer_of:
            _, width, height = struct.unpack_from("<III", body)
            surface, output = self.layer_of[obj]
            self.cover_of[output] = (surface, width, height)
        elif kind == "wl_seat" and opcode == 0:
            self.seat_caps[obj] = struct.unpack_from("<I", body)[0]

    def outputs_named(self, name):
        return [o for o, n in self.output_names.items() if n == name and o in self.interfaces]

    def inject(self, command):
        """Adds the events a command asks for; None, or why it cannot."""
        verb, _, name = command.partition(" ")
        outputs = self.outputs_named(name)
        if not outputs:
            return f"the program has no output named {name!r}"
        events = []
        if verb in ("off", "on"):
            mode = 1 if verb == "on" else 0
            events = [struct.pack("<III", power, 12 << 16 | 0, mode)
                      for power, output in self.power_of.items() if output in outputs and power in self.interfaces]
            if not events:
                return f"the program asked for no power object of {name}"
        elif verb == "touch":
            touches = [t for t, seat in self.touch_of.items()
                       if t in self.interfaces and self.seat_caps.get(seat, 0) & TOUCH]
            if not touches:
                return "no seat announced touch, or the program took no touch from it"
            covers = [self.cover_of[o] for o in outputs if o in self.cover_of]
            if not covers:
                return f"{name} has no cover"
            surface, width, height = covers[0]
            self.serial += 1
            x, y = (width // 2) * 256, (height // 2) * 256  # wl_fixed_t
            events = [struct.pack("<IIIIIiii", touches[0], 32 << 16 | 0, self.serial, 0, surface, 0, x, y),
                      struct.pack("<II", touches[0], 8 << 16 | 3)]
        else:
            return "unknown command"
        send(self.client.sock, b"".join(events))
        return None

    def pass_on(self, side):
        """Reads from one side and passes the whole messages to the other;
        False when that side has closed."""
        if not side.read():
            return False
        to_server = side is self.client
        whole = side.messages()
        for obj, opcode, body, _ in whole:
            (self.request if to_server else self.event)(obj, opcode, body)
        if whole:
            send((self.server if to_server else self.client).sock, b"".join(m[3] for m in whole), side.fds)
            side.fds = []
        return True

    def close(self):
        for side in (self.client, self.server):
            for fd in side.fds:
                os.close(fd)
            side.sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", required=True)
    parser.add_argument("--upstream", required=True)
    parser.add_argument("--commands", required=True)
    options = parser.parse_args()

    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(options.listen)
    listener.listen(4)
    # Opened for writing too, so that a writer closing it is no end of file.
    commands = os.open(options.commands, os.O_RDWR | os.O_NONBLOCK)
    print("listening", flush=True)
    connections, waiting = [], b""
    while True:
        socks = [listener, commands] + [s.sock for c in connections for s in (c.client, c.server)]
        ready, _, _ = select.select(socks, [], [])
        for sock in ready:
            if sock is listener:
                client, _ = listener.accept()
                upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                upstream.connect(options.upstream)
                connections.append(Connection(client, upstream))
            elif sock is commands:
                waiting += os.read(commands, 4096)
                while b"\n" in waiting:
                    line, waiting = waiting.split(b"\n", 1)
                    command = line.decode().strip()
                    if not connections:
                        print(f"failed {command}: no program connected", flush=True)
                        continue
                    why = connections[-1].inject(command)
                    print(f"done {command}" if why is None else f"failed {command}: {why}", flush=True)
            else:
                for c in list(connections):
                    side = c.client if sock is c.client.sock else c.server if sock is c.server.sock else None
                    if side is None:
                        continue
                    try:
                        alive = c.pass_on(side)
                    except OSError:
                        alive = False
                    if not alive:
                        c.close()
                        connections.remove(c)


if __name__ == "__main__":
    sys.exit(main())
