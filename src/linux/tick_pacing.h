// When vermix's next tick falls due.
#pragma once

#include <algorithm>
#include <chrono>

namespace vermix::linux_saver {

using SteadyClock = std::chrono::steady_clock;

// The tick after one that was due at `due`: a period later, so that a tick
// run a little late does not shift the rhythm. When that time has passed
// already (a slow server, a stopped process), at `now`: the animation goes
// on at its pace instead of catching up in a burst.
inline SteadyClock::time_point NextTickDue(SteadyClock::time_point due, std::chrono::microseconds period,
                                           SteadyClock::time_point now) {
    return std::max(due + period, now);
}

}  // namespace vermix::linux_saver
