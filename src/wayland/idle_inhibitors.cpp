// The desktop's idle inhibitors, which no compositor's idle notice heeds:
// what applications ask of the session's services over D-Bus, read from
// whichever of them is on the session bus, and followed as they come,
// change and go:
// - GNOME's session manager: its InhibitedActions has the idle flag while
//   an application holds an idle inhibitor (org.gnome.SessionManager's
//   Inhibit, which the desktop portal and GTK use);
// - KDE Plasma's power management: its policy agent has an inhibition that
//   keeps the screen as it is or the session from being interrupted, which
//   is where Plasma sends org.freedesktop.ScreenSaver.Inhibit (the screen
//   locker) and org.freedesktop.PowerManagement.Inhibit (PowerDevil), and
//   what Plasma's own screen locker asks before it locks.
#include "idle_source.h"
#include "session_bus.h"

namespace vermix::wayland {
namespace {

constexpr const char* kGnome = "org.gnome.SessionManager";
constexpr const char* kGnomePath = "/org/gnome/SessionManager";
// GsmInhibitorFlag: the session may not be marked idle.
constexpr guint32 kGnomeIdle = 8;
constexpr const char* kPlasma = "org.kde.Solid.PowerManagement.PolicyAgent";
constexpr const char* kPlasmaPath = "/org/kde/Solid/PowerManagement/PolicyAgent";
// The policy agent's InterruptSession | ChangeScreenSettings.
constexpr guint32 kPlasmaPolicies = 1 | 4;
// A service that does not answer in this time inhibits nothing.
constexpr int kCallMilliseconds = 2000;

struct DesktopInhibitors final : Inhibitors {
    GDBusConnection* bus = nullptr;
    PolledContext loop;
    guint subscriptions[4] = {};
    bool gnome = false, plasma = false;

    ~DesktopInhibitors() override {
        for (const guint s : subscriptions)
            if (s) g_dbus_connection_signal_unsubscribe(bus, s);
        loop.Drain();
        g_object_unref(bus);
    }
    bool Held() const override { return gnome || plasma; }
    int Prepare(std::vector<pollfd>& fds) override { return loop.Prepare(fds); }
    bool Handle(const pollfd* ready, std::string&) override {
        loop.Dispatch(ready);
        return true;
    }

    GVariant* Call(const char* service, const char* path, const char* interface, const char* method,
                   GVariant* arguments, const char* reply) {
        return g_dbus_connection_call_sync(bus, service, path, interface, method, arguments, G_VARIANT_TYPE(reply),
                                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallMilliseconds, nullptr, nullptr);
    }

    void GnomeActions(GVariant* actions) { gnome = (g_variant_get_uint32(actions) & kGnomeIdle) != 0; }

    void AskGnome() {
        gnome = false;
        GVariant* reply = Call(kGnome, kGnomePath, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", kGnome, "InhibitedActions"), "(v)");
        if (reply == nullptr) return;
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) GnomeActions(value);
        g_variant_unref(value);
        g_variant_unref(reply);
    }

    void AskPlasma() {
        plasma = false;
        GVariant* reply = Call(kPlasma, kPlasmaPath, kPlasma, "HasInhibition", g_variant_new("(u)", kPlasmaPolicies), "(b)");
        if (reply == nullptr) return;
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        plasma = has;
        g_variant_unref(reply);
    }
};

void OnGnomeProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    if (GVariant* actions = g_variant_lookup_value(changed, "InhibitedActions", G_VARIANT_TYPE_UINT32)) {
        static_cast<DesktopInhibitors*>(data)->GnomeActions(actions);
        g_variant_unref(actions);
    }
    g_variant_unref(changed);
}

// Whatever changed, the agent's own answer says whether any inhibition
// of the screen or the session is left.
void OnPlasmaChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                     gpointer data) {
    static_cast<DesktopInhibitors*>(data)->AskPlasma();
}

// A service that comes is asked; one that goes takes its inhibitors along.
void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
    auto& d = *static_cast<DesktopInhibitors*>(data);
    const gchar *name = nullptr, *before = nullptr, *after = nullptr;
    g_variant_get(parameters, "(&s&s&s)", &name, &before, &after);
    const bool there = after != nullptr && *after != '\0';
    if (g_strcmp0(name, kGnome) == 0) {
        if (there) {
            d.AskGnome();
        } else {
            d.gnome = false;
        }
    }
    if (g_strcmp0(name, kPlasma) == 0) {
        if (there) {
            d.AskPlasma();
        } else {
            d.plasma = false;
        }
    }
}

}  // namespace

std::unique_ptr<Inhibitors> WatchInhibitors() {
    std::string why;
    GDBusConnection* bus = SessionBus(why);
    if (bus == nullptr) return nullptr;
    auto d = std::make_unique<DesktopInhibitors>();
    d->bus = bus;
    d->loop.Enter();
    d->subscriptions[0] = g_dbus_connection_signal_subscribe(bus, kGnome, "org.freedesktop.DBus.Properties",
                                                             "PropertiesChanged", kGnomePath, kGnome,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, OnGnomeProperties, d.get(),
                                                             nullptr);
    d->subscriptions[1] = g_dbus_connection_signal_subscribe(bus, kPlasma, kPlasma, "InhibitionsChanged", kPlasmaPath,
                                                             nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnPlasmaChanged,
                                                             d.get(), nullptr);
    for (const char* name : {kGnome, kPlasma})
        d->subscriptions[name == kGnome ? 2 : 3] = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", name,
            G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, d.get(), nullptr);
    d->loop.Leave();
    if (HasOwner(bus, kGnome)) d->AskGnome();
    if (HasOwner(bus, kPlasma)) d->AskPlasma();
    return d;
}

}  // namespace vermix::wayland
