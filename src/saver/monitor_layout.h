// Which monitors the full-screen saver covers and how each one's colony is
// seeded. The system reports the monitors; these rules are kept apart from
// it so that they are tested natively.
#pragma once

#include <cstdint>
#include <vector>

namespace vermix {

// A monitor's rectangle on the virtual screen, whose origin is the primary
// monitor's top-left corner: others may lie at negative coordinates.
struct MonitorArea {
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    bool primary = false;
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

}  // namespace vermix
