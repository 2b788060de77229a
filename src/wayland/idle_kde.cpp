// The idle source of compositors with KDE's older idle protocol,
// org_kde_kwin_idle (sway 1.7 and other wlroots compositors), which
// withhold the notice while an idle inhibitor is held.
#include <wayland-client.h>

#include "idle_notice.h"
#include "kde-idle-client.h"

namespace vermix::wayland {
namespace {

void OnIdle(void* data, org_kde_kwin_idle_timeout*);
void OnResumed(void* data, org_kde_kwin_idle_timeout*);
const org_kde_kwin_idle_timeout_listener kListener = {OnIdle, OnResumed};

struct KdeIdle final : IdleNotice {
    org_kde_kwin_idle* idle = nullptr;
    org_kde_kwin_idle_timeout* timeout = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t milliseconds = 0;
    IdleEvents* events = nullptr;

    ~KdeIdle() override {
        org_kde_kwin_idle_timeout_release(timeout);
        // The manager has no destructor request.
        org_kde_kwin_idle_destroy(idle);
    }
    void Restart() override {
        if (timeout) org_kde_kwin_idle_timeout_release(timeout);
        timeout = org_kde_kwin_idle_get_idle_timeout(idle, seat, milliseconds);
        org_kde_kwin_idle_timeout_add_listener(timeout, &kListener, this);
    }
};

void OnIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<KdeIdle*>(data)->events->Idled(); }
void OnResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<KdeIdle*>(data)->events->Resumed(); }

}  // namespace

std::unique_ptr<IdleNotice> WatchKdeIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events) {
    auto idle = std::make_unique<KdeIdle>();
    idle->events = &events;
    idle->idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    idle->seat = seat;
    idle->milliseconds = milliseconds;
    idle->Restart();
    return idle;
}

}  // namespace vermix::wayland
