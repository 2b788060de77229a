/*
 * Works out which monitors the saver covers and how windows follow changes. SaverMonitors drops
 * empty rectangles and puts a single primary first; MonitorSeed gives each position its seed from
 * one clock reading; PlanMonitorChanges matches the windows' monitors to the current list by
 * device name and sorts them into windows to close, move or open.
 */
#include "monitor_layout.h"

#include <algorithm>
#include <set>

#include "core/random.h"

namespace vermix {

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
    // Rotating only the range up to the primary keeps the others in reported order: [A, B, C] with
    // C primary becomes [C, A, B].
    std::rotate(reported.begin(), primary, primary + 1);
    // Every other flag is cleared so that exactly one monitor, the first, is primary.
    for (MonitorArea& m : reported) m.primary = false;
    reported.front().primary = true;
    return reported;
}

std::uint32_t MonitorSeed(std::uint32_t reading, std::size_t index) {
    // Widened to 64 bits so the sum cannot wrap before the remainder. A reading of 1000 at index 2
    // gives 1002.
    return static_cast<std::uint32_t>((std::uint64_t{reading} + index) % kMillisecondsPerDay);
}

MonitorChanges PlanMonitorChanges(const std::vector<CoveredMonitor>& covered, const std::vector<MonitorArea>& now) {
    MonitorChanges changes;
    std::vector<bool> kept(covered.size(), false);
    std::set<std::size_t> taken;
    std::vector<const MonitorArea*> uncovered;
    for (const MonitorArea& monitor : now) {
        std::size_t i = 0;
        while (i < covered.size() && (kept[i] || covered[i].area.device != monitor.device)) ++i;
        if (i == covered.size()) {
            uncovered.push_back(&monitor);
            continue;
        }
        kept[i] = true;
        taken.insert(covered[i].index);
        const MonitorArea& was = covered[i].area;
        // Only the rectangle counts; a change in the primary flag alone is no move.
        if (was.left != monitor.left || was.top != monitor.top || was.width != monitor.width ||
            was.height != monitor.height)
            changes.move.emplace_back(i, monitor);
    }
    for (std::size_t i = 0; i < covered.size(); ++i)
        if (!kept[i]) changes.close.push_back(i);
    // New monitors get the lowest free indices in turn: with 0 and 2 held, the first gets 1 and
    // the next 3.
    std::size_t next = 0;
    for (const MonitorArea* monitor : uncovered) {
        while (taken.count(next) != 0) ++next;
        changes.open.push_back({*monitor, next});
        taken.insert(next);
    }
    return changes;
}

}  // namespace vermix
