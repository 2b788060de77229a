// The session bus as vermix-wayland's GLib parts use it (KWin's screenshot,
// Mutter's idle monitor, the desktop's idle inhibitors): one connection,
// whether a service is on it, a wait on a private main context that a stop
// signal cuts short, and a private main context read in another poll.
#pragma once

#include <gio/gio.h>
#include <poll.h>

#include <string>
#include <vector>

namespace vermix::wayland {

// The session bus, or null with `why` saying, in a few words, why it
// cannot be reached. The connection is shared; the caller owns a reference.
GDBusConnection* SessionBus(std::string& why);

// True when `name` has an owner on the bus.
bool HasOwner(GDBusConnection* bus, const char* name);

// Runs `context` until `done` is true, `timeoutMilliseconds` have passed
// (negative: no limit) or `stopFd` is readable (-1: none). True when done.
bool RunUntil(GMainContext* context, const bool& done, int timeoutMilliseconds, int stopFd);

// A private main context whose sources (the signals subscribed while it is
// current) are read in a poll of the caller's, with other descriptors.
class PolledContext {
public:
    PolledContext();
    ~PolledContext();
    PolledContext(const PolledContext&) = delete;
    PolledContext& operator=(const PolledContext&) = delete;

    // Makes it the thread's current context until Leave, so that the
    // signal subscriptions made meanwhile deliver to it.
    void Enter() { g_main_context_push_thread_default(context_); }
    void Leave() { g_main_context_pop_thread_default(context_); }
    // Adds its descriptors to `fds`; returns the longest wait it allows in
    // milliseconds (-1: any). Each Prepare is followed by one Dispatch.
    int Prepare(std::vector<pollfd>& fds);
    // Runs what the poll found ready; `ready` points at its descriptors.
    void Dispatch(const pollfd* ready);
    // Runs what is ready now, without waiting.
    void Drain();

private:
    GMainContext* context_;
    std::vector<GPollFD> fds_;
    gint priority_ = 0;
};

}  // namespace vermix::wayland
