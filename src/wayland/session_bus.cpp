/*
 * Wraps GIO's session-bus calls and GLib main contexts for blocking and polled use. SessionBus and
 * HasOwner are plain synchronous calls. RunUntil iterates a caller's context while two temporary
 * sources raise flags on its own stack, and tears them down before returning. PolledContext owns a
 * context acquired at construction and splits GLib's prepare, query, check and dispatch steps so
 * that its descriptors join a poll run elsewhere. Each Prepare must come before one Dispatch,
 * which relies on the order in which Prepare appended its descriptors.
 */
#include "session_bus.h"

#include <glib-unix.h>

namespace vermix::wayland {

GDBusConnection* SessionBus(std::string& why) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        // When no GError came back, `why` still names a cause.
        why = std::string("the session bus cannot be reached (") + (error ? error->message : "no address") + ")";
        g_clear_error(&error);
    }
    return bus;
}

bool HasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    // A failed call, or no answer within the 5000 ms timeout, counts as no owner. No GError is
    // requested, so nothing has to be freed.
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

namespace {

gboolean SetFlag(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    // Removing the source after its first firing sets the flag once; RunUntil still destroys and
    // unrefs its own reference.
    return G_SOURCE_REMOVE;
}

gboolean SetFlagOnFd(gint, GIOCondition, gpointer flag) { return SetFlag(flag); }

}  // namespace

bool RunUntil(GMainContext* context, const bool& done, int timeoutMilliseconds, int stopFd) {
    bool expired = false, stopped = false;
    GSource* timer = nullptr;
    if (timeoutMilliseconds >= 0) {
        timer = g_timeout_source_new(static_cast<guint>(timeoutMilliseconds));
        g_source_set_callback(timer, SetFlag, &expired, nullptr);
        g_source_attach(timer, context);
    }
    GSource* stop = nullptr;
    if (stopFd >= 0) {
        stop = g_unix_fd_source_new(stopFd, G_IO_IN);
        g_source_set_callback(stop, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(SetFlagOnFd)),
                              &stopped, nullptr);
        g_source_attach(stop, context);
    }
    while (!done && !expired && !stopped) g_main_context_iteration(context, TRUE);
    // The flags live on this stack frame, so both sources are destroyed before returning;
    // otherwise a later iteration of the context could still write to them.
    for (GSource* source : {timer, stop}) {
        if (source == nullptr) continue;
        g_source_destroy(source);
        g_source_unref(source);
    }
    return done;
}

PolledContext::PolledContext() : context_(g_main_context_new()) {
    // Held for good: only this thread runs it.
    g_main_context_acquire(context_);
}

PolledContext::~PolledContext() {
    // Pending dispatches run while the context is still held, before it is released and freed.
    Drain();
    g_main_context_release(context_);
    g_main_context_unref(context_);
}

int PolledContext::Prepare(std::vector<pollfd>& fds) {
    g_main_context_prepare(context_, &priority_);
    gint timeout = -1;
    fds_.resize(4);
    // Query reports how many descriptors it needs. When the buffer is short, it is grown to that
    // count and queried again: with 6 needed and 4 slots, it is resized to 6, the second query
    // fits, and the loop ends.
    for (;;) {
        const gint needed = g_main_context_query(context_, priority_, &timeout, fds_.data(),
                                                 static_cast<gint>(fds_.size()));
        if (static_cast<std::size_t>(needed) <= fds_.size()) {
            fds_.resize(static_cast<std::size_t>(needed));
            break;
        }
        fds_.resize(static_cast<std::size_t>(needed));
    }
    // These are appended after whatever the caller already had; Dispatch expects `ready` to point
    // at the first of them, in this order.
    for (const GPollFD& f : fds_) fds.push_back({f.fd, static_cast<short>(f.events), 0});
    return timeout;
}

void PolledContext::Dispatch(const pollfd* ready) {
    // Poll results are copied back by position, so the caller must keep the descriptors in
    // Prepare's order and poll between the two calls.
    for (std::size_t i = 0; i < fds_.size(); ++i) fds_[i].revents = static_cast<gushort>(ready[i].revents);
    if (g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size())))
        g_main_context_dispatch(context_);
}

void PolledContext::Drain() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
}

}  // namespace vermix::wayland
