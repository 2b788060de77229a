// The idle source of compositors with an idle protocol: a Wayland
// connection of its own, kept while vermix-wayland waits and while it
// covers (the covers have theirs), holding only the seat and the notice.
// The compositor withholds the notice while a window holds a Wayland idle
// inhibitor.
#include <cerrno>
#include <string_view>

#include <wayland-client.h>

#include "idle_notice.h"

namespace vermix::wayland {
namespace {

// The idle protocols this build has (their protocol files were found).
#ifdef VERMIX_EXT_IDLE
constexpr bool kExtIdle = true;
#else
constexpr bool kExtIdle = false;
std::unique_ptr<IdleNotice> WatchExtIdle(wl_registry*, std::uint32_t, wl_seat*, std::uint32_t, IdleEvents&) {
    return nullptr;
}
#endif
#ifdef VERMIX_KDE_IDLE
constexpr bool kKdeIdle = true;
#else
constexpr bool kKdeIdle = false;
std::unique_ptr<IdleNotice> WatchKdeIdle(wl_registry*, std::uint32_t, wl_seat*, std::uint32_t, IdleEvents&) {
    return nullptr;
}
#endif

struct WaylandIdle final : IdleSource {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seatName = 0, extName = 0, kdeName = 0;
    std::unique_ptr<IdleNotice> notice;
    const char* name = "";
    bool reading = false;  // Prepare began a read that Handle ends

    ~WaylandIdle() override {
        notice.reset();
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
    const char* Name() const override { return name; }

    // A notice of its own for each wait, counting from its start.
    void Restart() override {
        notice->Restart();
        wl_display_flush(display);
    }

    int Prepare(std::vector<pollfd>& fds) override {
        reading = false;
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) {
                fds.push_back({-1, 0, 0});
                return 0;
            }
        reading = true;
        // A flush that cannot finish now goes on with the next one.
        const bool flushed = wl_display_flush(display) >= 0 || errno == EAGAIN;
        fds.push_back({wl_display_get_fd(display), POLLIN, 0});
        return flushed ? -1 : 0;
    }

    bool Handle(const pollfd* ready, std::string& why) override {
        bool alive = reading;
        if (reading) {
            if (ready->revents & (POLLIN | POLLERR | POLLHUP)) {
                alive = wl_display_read_events(display) >= 0;
            } else {
                wl_display_cancel_read(display);
            }
        }
        alive = alive && wl_display_dispatch_pending(display) >= 0 && wl_display_get_error(display) == 0;
        if (!alive) why = "lost the connection to the Wayland compositor, which told the idle time";
        return alive;
    }
};

void OnGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t) {
    auto& w = *static_cast<WaylandIdle*>(data);
    const std::string_view which = interface;
    if (which == wl_seat_interface.name && w.seatName == 0) w.seatName = name;
    if (which == "ext_idle_notifier_v1") w.extName = name;
    if (which == "org_kde_kwin_idle") w.kdeName = name;
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

std::unique_ptr<IdleSource> OpenWaylandIdle(std::uint32_t milliseconds, IdleEvents& events, std::string& why) {
    auto w = std::make_unique<WaylandIdle>();
    w->display = wl_display_connect(nullptr);
    if (w->display == nullptr) {
        why = "no Wayland compositor answers";
        return nullptr;
    }
    w->registry = wl_display_get_registry(w->display);
    wl_registry_add_listener(w->registry, &kRegistryListener, w.get());
    if (wl_display_roundtrip(w->display) < 0) {
        why = "the Wayland compositor closed the connection";
        return nullptr;
    }
    if (w->seatName == 0) {
        why = "the Wayland compositor has no seat";
        return nullptr;
    }
    w->seat = static_cast<wl_seat*>(wl_registry_bind(w->registry, w->seatName, &wl_seat_interface, 1));
    if (kExtIdle && w->extName) {
        w->notice = WatchExtIdle(w->registry, w->extName, w->seat, milliseconds, events);
        w->name = "ext_idle_notifier_v1";
    } else if (kKdeIdle && w->kdeName) {
        w->notice = WatchKdeIdle(w->registry, w->kdeName, w->seat, milliseconds, events);
        w->name = "org_kde_kwin_idle";
    } else {
        why = "the Wayland compositor has no idle protocol";
        if (w->extName || w->kdeName)
            why += " this vermix-wayland was built with (it offers " +
                   std::string(w->extName ? "ext_idle_notifier_v1" : "org_kde_kwin_idle") + ")";
        return nullptr;
    }
    if (wl_display_roundtrip(w->display) < 0) {
        why = "the Wayland compositor refused its idle notice";
        return nullptr;
    }
    return w;
}

}  // namespace vermix::wayland
