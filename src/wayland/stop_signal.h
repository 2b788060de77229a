// The signals that end vermix-wayland the way a key does: SIGTERM (a
// session ending, `systemctl --user stop`, `kill`), SIGINT and SIGHUP. They
// are blocked in every thread and read from a file descriptor instead, so
// that the waits of the program see them as one more thing to wait for, and
// the covers are taken off the screen before it exits.
#pragma once

namespace vermix::wayland {

// Blocks the signals (called first thing, before any thread starts, so
// that every thread inherits the mask) and returns a descriptor that is
// readable once one of them came; -1 when none can be made, and the signals
// then end the program as they would by default.
int OpenStopSignals();

// True once a stop signal came (it stays pending: asking again says so).
bool StopAsked(int fd);

}  // namespace vermix::wayland
