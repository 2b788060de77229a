// The compositors' idle protocols as the idle watch's Wayland connection
// (idle_wayland.cpp) uses them, each in a file of its own: a notice that
// the seat has been idle for a time, and that input came again.
#pragma once

#include <cstdint>
#include <memory>

#include "idle_source.h"

struct wl_registry;
struct wl_seat;

namespace vermix::wayland {

// One protocol's notice; destroying it releases what it bound.
struct IdleNotice {
    virtual ~IdleNotice() = default;
    // Asks for the notice again, counting the time from now.
    virtual void Restart() = 0;
};

// ext_idle_notifier_v1 and org_kde_kwin_idle, each bound from the registry
// for `seat`, telling `events` after `milliseconds` without input.
std::unique_ptr<IdleNotice> WatchExtIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events);
std::unique_ptr<IdleNotice> WatchKdeIdle(wl_registry* registry, std::uint32_t name, wl_seat* seat,
                                         std::uint32_t milliseconds, IdleEvents& events);

}  // namespace vermix::wayland
