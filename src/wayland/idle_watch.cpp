#include "idle_watch.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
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

// A connection of its own to the compositor, kept while vermix-wayland
// waits and while it covers (the covers have theirs): only the seat and
// the idle notice.
struct WaylandIdle final : IdleWatch, IdleEvents {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    std::uint32_t seatName = 0, extName = 0, kdeName = 0;
    std::unique_ptr<IdleNotice> notice;
    const char* name = "";
    int stopFd = -1;
    bool idle = false;     // the last notice said idle
    bool idledNow = false; // an idle notice came during this Wait

    ~WaylandIdle() override {
        notice.reset();
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
    void Idled() override {
        idle = true;
        idledNow = true;
    }
    void Resumed() override { idle = false; }
    const char* Name() const override { return name; }

    // Reads and handles what came, waiting at most `timeout` milliseconds
    // (negative: for ever) for it. False when the connection is lost.
    bool Dispatch(int timeout, bool& stopped) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return false;
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {stopFd, POLLIN, 0}};
        const int ready = poll(fds, stopFd >= 0 ? 2 : 1, timeout);
        stopped = ready > 0 && (fds[1].revents & POLLIN);
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display) < 0) return false;
        } else {
            wl_display_cancel_read(display);
        }
        return wl_display_dispatch_pending(display) >= 0;
    }

    IdleNews Wait(std::string& why) override {
        bool stopped = false;
        // What came while a run was on screen is old news.
        if (!Dispatch(0, stopped)) return Lost(why);
        idledNow = false;
        while (!stopped) {
            if (!Dispatch(-1, stopped)) return Lost(why);
            if (idledNow && idle) return IdleNews::Idle;
        }
        return IdleNews::Stopped;
    }

    IdleNews Lost(std::string& why) {
        why = "lost the connection to the Wayland compositor, which told the idle time";
        return IdleNews::Lost;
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

// The compositor's idle notice, or null with `why`.
std::unique_ptr<IdleWatch> OpenWaylandIdle(int seconds, int stopFd, std::string& why) {
    auto w = std::make_unique<WaylandIdle>();
    w->stopFd = stopFd;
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
    const auto milliseconds = static_cast<std::uint32_t>(seconds) * 1000u;
    if (kExtIdle && w->extName) {
        w->notice = WatchExtIdle(w->registry, w->extName, w->seat, milliseconds, *w);
        w->name = "ext_idle_notifier_v1";
    } else if (kKdeIdle && w->kdeName) {
        w->notice = WatchKdeIdle(w->registry, w->kdeName, w->seat, milliseconds, *w);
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

}  // namespace

std::unique_ptr<IdleWatch> OpenIdleWatch(int seconds, int stopFd, std::string& error) {
    std::string wayland, gnome;
    if (auto watch = OpenWaylandIdle(seconds, stopFd, wayland)) return watch;
    if (auto watch = OpenMutterIdleWatch(seconds, stopFd, gnome)) return watch;
    error = "no idle source for -idle: " + wayland + ", and " + gnome;
    return nullptr;
}

}  // namespace vermix::wayland
