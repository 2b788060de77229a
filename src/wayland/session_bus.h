// The session bus as vermix-wayland's GLib parts use it (KWin's screenshot,
// Mutter's idle monitor): one connection, whether a service is on it, and
// a wait on a private main context that a stop signal cuts short.
#pragma once

#include <gio/gio.h>

#include <string>

namespace vermix::wayland {

// The session bus, or null with `why` saying, in a few words, why it
// cannot be reached. The connection is shared; the caller owns a reference.
GDBusConnection* SessionBus(std::string& why);

// True when `name` has an owner on the bus.
bool HasOwner(GDBusConnection* bus, const char* name);

// Runs `context` until `done` is true, `timeoutMilliseconds` have passed
// (negative: no limit) or `stopFd` is readable (-1: none). True when done.
bool RunUntil(GMainContext* context, const bool& done, int timeoutMilliseconds, int stopFd);

}  // namespace vermix::wayland
