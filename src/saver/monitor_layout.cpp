#include "monitor_layout.h"

#include <algorithm>

namespace vermix {
namespace {
constexpr std::uint32_t kMillisecondsPerDay = 86'400'000;
}  // namespace

std::vector<MonitorArea> SaverMonitors(std::vector<MonitorArea> reported, const MonitorArea& screen) {
    std::erase_if(reported, [](const MonitorArea& m) { return m.width <= 0 || m.height <= 0; });
    if (reported.empty()) {
        MonitorArea only = screen;
        only.primary = true;
        return {only};
    }
    auto primary = std::find_if(reported.begin(), reported.end(), [](const MonitorArea& m) { return m.primary; });
    if (primary == reported.end())
        primary = std::find_if(reported.begin(), reported.end(),
                               [](const MonitorArea& m) { return m.left == 0 && m.top == 0; });
    if (primary == reported.end()) primary = reported.begin();
    std::rotate(reported.begin(), primary, primary + 1);
    for (MonitorArea& m : reported) m.primary = false;
    reported.front().primary = true;
    return reported;
}

std::uint32_t MonitorSeed(std::uint32_t reading, std::size_t index) {
    return static_cast<std::uint32_t>((std::uint64_t{reading} + index) % kMillisecondsPerDay);
}

}  // namespace vermix
