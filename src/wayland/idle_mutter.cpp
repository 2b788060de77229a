// The idle source on GNOME, whose Mutter has no Wayland idle protocol: its
// idle monitor over D-Bus (org.gnome.Mutter.IdleMonitor, an idle watch that
// fires each time the session has been idle that long), held back while
// the session manager says that an application inhibits idleness
// (org.gnome.SessionManager's InhibitedActions), as GNOME's own screen
// blanking is.
#include <cstdint>

#include "idle_watch.h"
#include "session_bus.h"

namespace vermix::wayland {
namespace {

constexpr const char* kMonitorService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kSessionService = "org.gnome.SessionManager";
constexpr const char* kSessionPath = "/org/gnome/SessionManager";
// GsmInhibitorFlag: the session may not be marked idle.
constexpr std::uint32_t kInhibitIdle = 8;

struct MutterIdle final : IdleWatch {
    GDBusConnection* bus = nullptr;
    GMainContext* context = nullptr;  // the signals come here, read only while waiting
    guint subscriptions[3] = {};
    std::uint32_t watch = 0;
    std::uint64_t milliseconds = 0;
    int stopFd = -1;
    bool inhibited = false;
    bool wake = false;  // something for Wait: `idle` or `lost`
    bool idle = false, lost = false;

    ~MutterIdle() override {
        for (const guint s : subscriptions)
            if (s) g_dbus_connection_signal_unsubscribe(bus, s);
        if (watch && !lost)
            g_dbus_connection_call(bus, kMonitorService, kMonitorPath, kMonitorService, "RemoveWatch",
                                   g_variant_new("(u)", watch), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                                   nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        // Signals already queued for the context go with it.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_unref(context);
        g_object_unref(bus);
    }
    const char* Name() const override { return kMonitorService; }

    GVariant* Call(const char* service, const char* path, const char* interface, const char* method,
                   GVariant* arguments, const char* reply) {
        return g_dbus_connection_call_sync(bus, service, path, interface, method, arguments, G_VARIANT_TYPE(reply),
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    }

    void Inhibition(GVariant* actions) {
        const bool was = inhibited;
        inhibited = (g_variant_get_uint32(actions) & kInhibitIdle) != 0;
        if (!was || inhibited) return;
        // Let go while the session has long been idle: that counts as
        // becoming idle now, as GNOME takes it.
        GVariant* reply = Call(kMonitorService, kMonitorPath, kMonitorService, "GetIdletime", nullptr, "(t)");
        if (reply == nullptr) return;
        guint64 idleTime = 0;
        g_variant_get(reply, "(t)", &idleTime);
        g_variant_unref(reply);
        if (idleTime >= milliseconds) idle = wake = true;
    }

    IdleNews Wait(std::string& why) override {
        // What came while a run was on screen is old news.
        while (g_main_context_iteration(context, FALSE)) {
        }
        if (!lost) idle = wake = false;
        RunUntil(context, wake, -1, stopFd);
        if (lost) {
            why = "Mutter's idle monitor left the session bus";
            return IdleNews::Lost;
        }
        return idle ? IdleNews::Idle : IdleNews::Stopped;
    }
};

void OnWatchFired(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                  gpointer data) {
    auto& m = *static_cast<MutterIdle*>(data);
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    if (id == m.watch && !m.inhibited) m.idle = m.wake = true;
}

void OnSessionProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    if (GVariant* actions = g_variant_lookup_value(changed, "InhibitedActions", G_VARIANT_TYPE_UINT32)) {
        static_cast<MutterIdle*>(data)->Inhibition(actions);
        g_variant_unref(actions);
    }
    g_variant_unref(changed);
}

void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
    const gchar *name = nullptr, *before = nullptr, *after = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
    auto& m = *static_cast<MutterIdle*>(data);
    if (g_strcmp0(name, kMonitorService) == 0 && (after == nullptr || *after == '\0')) m.lost = m.wake = true;
}

}  // namespace

std::unique_ptr<IdleWatch> OpenMutterIdleWatch(int seconds, int stopFd, std::string& why) {
    GDBusConnection* bus = SessionBus(why);
    if (bus == nullptr) {
        why += ", which Mutter's idle monitor is read over";
        return nullptr;
    }
    if (!HasOwner(bus, kMonitorService)) {
        why = std::string("no ") + kMonitorService + " on the session bus (not GNOME)";
        g_object_unref(bus);
        return nullptr;
    }
    auto m = std::make_unique<MutterIdle>();
    m->bus = bus;
    m->stopFd = stopFd;
    m->milliseconds = static_cast<std::uint64_t>(seconds) * 1000;
    m->context = g_main_context_new();
    // The subscriptions deliver to the context current when they are made.
    g_main_context_push_thread_default(m->context);
    m->subscriptions[0] = g_dbus_connection_signal_subscribe(bus, kMonitorService, kMonitorService, "WatchFired",
                                                             kMonitorPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             OnWatchFired, m.get(), nullptr);
    m->subscriptions[1] = g_dbus_connection_signal_subscribe(
        bus, kSessionService, "org.freedesktop.DBus.Properties", "PropertiesChanged", kSessionPath, kSessionService,
        G_DBUS_SIGNAL_FLAGS_NONE, OnSessionProperties, m.get(), nullptr);
    m->subscriptions[2] = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kMonitorService, G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, m.get(), nullptr);
    g_main_context_pop_thread_default(m->context);

    // Without a session manager nothing inhibits.
    if (GVariant* reply = m->Call(kSessionService, kSessionPath, "org.freedesktop.DBus.Properties", "Get",
                                  g_variant_new("(ss)", kSessionService, "InhibitedActions"), "(v)")) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
            m->inhibited = (g_variant_get_uint32(value) & kInhibitIdle) != 0;
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    GVariant* reply = m->Call(kMonitorService, kMonitorPath, kMonitorService, "AddIdleWatch",
                              g_variant_new("(t)", static_cast<guint64>(m->milliseconds)), "(u)");
    if (reply == nullptr) {
        why = "Mutter's idle monitor refused an idle watch";
        return nullptr;
    }
    g_variant_get(reply, "(u)", &m->watch);
    g_variant_unref(reply);
    return m;
}

}  // namespace vermix::wayland
