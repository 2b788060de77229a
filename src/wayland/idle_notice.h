// The compositors' idle protocols as the idle watch's Wayland connection
// uses them, each in a file of its own: a notice that the seat has been
// idle for a time, and that input came again.
#pragma once

#include <cstdint>
#include <memory>

struct wl_registry;
struct wl_seat;

namespace vermix::wayland {

struct IdleEvents {
    virtual ~IdleEvents() = default;
    virtual void Idled() = 0;
    virtual void Resumed() = 0;
};

// One protocol's notice; destroying it releases what it bound.
struct IdleNotice {
    virtual ~IdleNotice() = default;
};

// ext_idle_notifier_v1 and org_kde_kwin_idle, each bound from the registry
// for `seat`, telling `events` after `milliseconds` without input.
std::unique_ptr<IdleNotice> WatchExtIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events);
std::unique_ptr<IdleNotice> WatchKdeIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events);

}  // namespace vermix::wayland
