// Which monitors the full-screen saver covers and how each one's colony is
// seeded. The system reports the monitors; these rules are kept apart from
// it so that they are tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vermix {

// A monitor's rectangle on the virtual screen, whose origin is the primary
// monitor's top-left corner: others may lie at negative coordinates.
struct MonitorArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool primary = false;
    // The system's name for the display ("\\.\DISPLAY2"): what tells one
    // monitor from another when their rectangles change. Empty where the
    // system names none (the one screen of Windows 95).
    std::string device;
    friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// The monitors to cover, the primary first and the others in the order
// reported. Empty rectangles are left out. When none is marked primary, the
// one at the origin is taken as primary, else the first. When nothing usable
// is reported (a system without the monitor functions), `screen` alone.
std::vector<MonitorArea> SaverMonitors(std::vector<MonitorArea> reported, const MonitorArea& screen);

// The seed of the colony on the monitor at `index` in that order, from the
// one clock reading the run took: the primary's is the reading itself, as on
// a single screen; each other's is a later millisecond of the day, so that
// monitors of the same size do not show the same colony.
std::uint32_t MonitorSeed(std::uint32_t reading, std::size_t index);

// A saver window over a monitor: the monitor as it was when the window was
// placed, and the index its colony is seeded for.
struct CoveredMonitor {
    MonitorArea area;
    std::size_t index = 0;
};

// What the saver does when the monitors change under it.
struct MonitorChanges {
    // Positions in `covered` whose monitor is gone: their windows close.
    std::vector<std::size_t> close;
    // Positions in `covered` whose monitor is still there at another
    // rectangle, with the monitor as it is now: their windows follow it and
    // their colonies start over for the new size.
    std::vector<std::pair<std::size_t, MonitorArea>> move;
    // Monitors no window covers, each with the index its new colony is
    // seeded for: the lowest no other window holds.
    std::vector<CoveredMonitor> open;
    bool empty() const { return close.empty() && move.empty() && open.empty(); }
};

// Compares the monitors the windows cover with those reported now (as
// SaverMonitors gives them). A monitor keeps its window while its device
// name is reported, wherever it now lies; same-named monitors pair in order.
MonitorChanges PlanMonitorChanges(const std::vector<CoveredMonitor>& covered, const std::vector<MonitorArea>& now);

}  // namespace vermix
