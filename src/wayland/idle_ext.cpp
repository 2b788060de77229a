// The idle source of compositors with ext_idle_notifier_v1 (KWin, newer
// wlroots ones), which withhold the notice while an idle inhibitor is held.
#include <wayland-client.h>

#include "ext-idle-notify-client.h"
#include "idle_notice.h"

namespace vermix::wayland {
namespace {

void OnIdled(void* data, ext_idle_notification_v1*);
void OnResumed(void* data, ext_idle_notification_v1*);
const ext_idle_notification_v1_listener kListener = {OnIdled, OnResumed};

// Keeps the notifier and one notification at a time for a borrowed seat, and passes the
// notification's events to the borrowed IdleEvents.
struct ExtIdle final : IdleNotice {
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t milliseconds = 0;
    IdleEvents* events = nullptr;

    ~ExtIdle() override {
        // The notification goes before the notifier that made it.
        ext_idle_notification_v1_destroy(notification);
        ext_idle_notifier_v1_destroy(notifier);
    }
    void Restart() override {
        // Replacing the notification is how the idle time is counted afresh from now. The old one
        // is destroyed first, so its events stop.
        if (notification) ext_idle_notification_v1_destroy(notification);
        notification = ext_idle_notifier_v1_get_idle_notification(notifier, milliseconds, seat);
        // Each notification gets the listener with this object as data, so either event reaches
        // `events`.
        ext_idle_notification_v1_add_listener(notification, &kListener, this);
    }
};

void OnIdled(void* data, ext_idle_notification_v1*) { static_cast<ExtIdle*>(data)->events->Idled(); }
void OnResumed(void* data, ext_idle_notification_v1*) { static_cast<ExtIdle*>(data)->events->Resumed(); }

}  // namespace

std::unique_ptr<IdleNotice> WatchExtIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events) {
    auto idle = std::make_unique<ExtIdle>();
    idle->events = &events;
    // Bound at version 1, whatever version the registry offers.
    idle->notifier =
        static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    idle->seat = seat;
    idle->milliseconds = milliseconds;
    // The first notification is made here, so `notification` is set before the caller ever sees
    // the object.
    idle->Restart();
    return idle;
}

}  // namespace vermix::wayland
