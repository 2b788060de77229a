// The idle source on GNOME, whose Mutter has no Wayland idle protocol: its
// idle monitor over D-Bus (org.gnome.Mutter.IdleMonitor). An idle watch
// fires each time the session has been idle that long; a user-active watch,
// set after each, fires once at the next input. Mutter itself holds the
// idle watch back while GNOME's session manager has an idle inhibitor.
#include "idle_source.h"
#include "session_bus.h"

namespace vermix::wayland {
namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";

// Owns its reference to the bus and the signal subscriptions. The watch ids are Mutter's, with 0
// meaning none, and `lost` is set once the service leaves the bus.
struct MutterIdle final : IdleSource {
    GDBusConnection* bus = nullptr;
    PolledContext loop;
    IdleEvents* events = nullptr;
    guint subscriptions[2] = {};
    std::uint32_t idleWatch = 0, activeWatch = 0;
    bool lost = false;

    // Unsubscribing first stops new callbacks into this object while it is being torn down.
    ~MutterIdle() override {
        for (const guint s : subscriptions)
            if (s) g_dbus_connection_signal_unsubscribe(bus, s);
        // Signals already queued run now, while all they touch is there.
        loop.Drain();
        // Watches are removed only while Mutter still owns the name; a departed service has
        // nothing left to remove them from.
        for (const std::uint32_t watch : {idleWatch, activeWatch})
            if (watch && !lost)
                g_dbus_connection_call(bus, kService, kPath, kService, "RemoveWatch", g_variant_new("(u)", watch),
                                       nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        // The RemoveWatch calls are asynchronous, so they are flushed out before the last
        // reference to the bus is dropped.
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    const char* Name() const override { return kService; }

    int Prepare(std::vector<pollfd>& fds) override { return loop.Prepare(fds); }
    bool Handle(const pollfd* ready, std::string& why) override {
        loop.Dispatch(ready);
        // The loss is noticed only after dispatch, because OnOwnerChanged sets `lost` while the
        // loop runs.
        if (lost) why = "Mutter's idle monitor left the session bus";
        return !lost;
    }

    std::uint32_t AddWatch(const char* method, GVariant* arguments) {
        // A synchronous call with a 5-second timeout. Any error or missing reply yields 0, which
        // every caller takes as no watch.
        GVariant* reply = g_dbus_connection_call_sync(bus, kService, kPath, kService, method, arguments,
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                      nullptr);
        if (reply == nullptr) return 0;
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        return id;
    }
};

void OnWatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                  gpointer data) {
    auto& m = *static_cast<MutterIdle*>(data);
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    // For example, with idleWatch 7 and activeWatch 0: id 7 reports Idled and adds a user-active
    // watch, say 8. A later id 8 clears it and reports Resumed.
    if (id == m.idleWatch) {
        m.events->Idled();
        // Fires once, at the next input.
        if (m.activeWatch == 0) m.activeWatch = m.AddWatch("AddUserActiveWatch", nullptr);
    } else if (id != 0 && id == m.activeWatch) {
        // A user-active watch fires once, so its id is forgotten and the next idle firing asks for
        // a fresh one.
        m.activeWatch = 0;
        m.events->Resumed();
    }
}

void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
    const gchar *name = nullptr, *before = nullptr, *after = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
    // An empty new owner means the name left the bus; any other change of owner is not treated as
    // a loss.
    if (g_strcmp0(name, kService) == 0 && (after == nullptr || *after == '\0')) static_cast<MutterIdle*>(data)->lost = true;
}

}  // namespace

std::unique_ptr<IdleSource> OpenMutterIdle(std::uint32_t milliseconds, IdleEvents& events, std::string& why) {
    GDBusConnection* bus = SessionBus(why);
    if (bus == nullptr) {
        // Extends the message SessionBus already put in `why`.
        why += ", which Mutter's idle monitor is read over";
        return nullptr;
    }
    if (!HasOwner(bus, kService)) {
        why = std::string("no ") + kService + " on the session bus (not GNOME)";
        // Without Mutter there is no MutterIdle to own the bus, so the reference is released here.
        g_object_unref(bus);
        return nullptr;
    }
    auto m = std::make_unique<MutterIdle>();
    m->bus = bus;
    m->events = &events;
    m->loop.Enter();
    // Both subscriptions exist before the idle watch is added, so its first WatchFired cannot come
    // before there is a handler for it.
    m->subscriptions[0] = g_dbus_connection_signal_subscribe(bus, kService, kService, "WatchFired", kPath, nullptr,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, OnWatchFired, m.get(), nullptr);
    m->subscriptions[1] = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", kService,
        G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, m.get(), nullptr);
    m->loop.Leave();
    // The time is widened to the 64-bit argument AddIdleWatch takes, for example 300000
    // milliseconds for 300 seconds.
    m->idleWatch = m->AddWatch("AddIdleWatch", g_variant_new("(t)", static_cast<guint64>(milliseconds)));
    if (m->idleWatch == 0) {
        why = "Mutter's idle monitor refused an idle watch";
        // Returning drops `m`, whose destructor unsubscribes and releases the bus. No RemoveWatch
        // is sent because both ids are still 0.
        return nullptr;
    }
    return m;
}

}  // namespace vermix::wayland
