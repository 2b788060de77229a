/*
 * These tests cover how the saver lays windows over monitors. SaverMonitors turns the reported
 * monitor rectangles into a list with exactly one primary, placed first. MonitorSeed gives each
 * monitor a seed derived from one time reading. PlanMonitorChanges compares the monitors that
 * already have saver windows with the current ones and lists windows to close, windows to move
 * with their new areas, and monitors that need new windows with their indexes.
 */
#include "saver/monitor_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace vermix {
namespace {

// This is the fallback area handed to SaverMonitors. It is not marked primary here, yet the
// expected results mark it primary when it is used.
const MonitorArea kScreen{0, 0, 1024, 768, false, ""};

// The primary is moved to the front and the others keep their order. With none marked, the one at
// the origin, or else the first, becomes primary. Rectangles with zero or negative width or height
// are dropped, and if none remain the screen alone is returned.
TEST(SaverMonitors, ThePrimaryComesFirstAndTheOthersKeepTheirOrder) {
    struct Case {
        const char* what;
        std::vector<MonitorArea> reported;
        std::vector<MonitorArea> expected;
    };
    const Case cases[] = {
        {"nothing reported: the screen alone", {}, {{0, 0, 1024, 768, true, ""}}},
        {"one monitor", {{0, 0, 1280, 1024, true, ""}}, {{0, 0, 1280, 1024, true, ""}}},
        {"second monitor to the right",
         {{0, 0, 1024, 768, true, ""}, {1024, 0, 800, 600, false, ""}},
         {{0, 0, 1024, 768, true, ""}, {1024, 0, 800, 600, false, ""}}},
        {"second monitor to the left, reported first",
         {{-800, 0, 800, 600, false, ""}, {0, 0, 1024, 768, true, ""}},
         {{0, 0, 1024, 768, true, ""}, {-800, 0, 800, 600, false, ""}}},
        {"three, primary in the middle",
         {{-800, 0, 800, 600, false, ""}, {0, 0, 1024, 768, true, ""}, {1024, -200, 1920, 1080, false, ""}},
         {{0, 0, 1024, 768, true, ""}, {-800, 0, 800, 600, false, ""}, {1024, -200, 1920, 1080, false, ""}}},
        {"none marked primary: the one at the origin",
         {{-800, 0, 800, 600, false, ""}, {0, 0, 1024, 768, false, ""}},
         {{0, 0, 1024, 768, true, ""}, {-800, 0, 800, 600, false, ""}}},
        {"none marked and none at the origin: the first",
         {{10, 10, 800, 600, false, ""}, {810, 10, 800, 600, false, ""}},
         {{10, 10, 800, 600, true, ""}, {810, 10, 800, 600, false, ""}}},
        {"empty rectangles are left out",
         {{0, 0, 0, 768, false, ""}, {0, 0, 1024, 768, true, ""}, {1024, 0, 800, -1, false, ""}},
         {{0, 0, 1024, 768, true, ""}}},
        {"only empty rectangles: the screen", {{0, 0, 0, 0, true, ""}}, {{0, 0, 1024, 768, true, ""}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SaverMonitors(c.reported, kScreen), c.expected) << c.what;
}

// The expected values equal (reading + index) modulo 86400000, the milliseconds in a day; for
// example 86399998 + 3 = 86400001 wraps to 1.
TEST(MonitorSeed, ThePrimaryKeepsTheReadingOthersFollowItWithinTheDay) {
    EXPECT_EQ(MonitorSeed(45296789, 0), 45296789u);
    EXPECT_EQ(MonitorSeed(45296789, 1), 45296790u);
    EXPECT_EQ(MonitorSeed(45296789, 2), 45296791u);
    EXPECT_EQ(MonitorSeed(86399999, 0), 86399999u);
    EXPECT_EQ(MonitorSeed(86399999, 1), 0u) << "the last millisecond of the day is followed by the first";
    EXPECT_EQ(MonitorSeed(86399998, 3), 1u);
}

// This builds a named monitor at y = 0, so cases can tell monitors apart by device name rather
// than position.
MonitorArea Display(int n, std::int32_t left, std::int32_t width, std::int32_t height, bool primary = false) {
    return {left, 0, width, height, primary, "\\\\.\\DISPLAY" + std::to_string(n)};
}

// Windows follow monitors by device name, and a change of area alone gives a move. A change of the
// primary flag alone gives nothing. Monitors without a window get the lowest index not held by a
// staying window, which reuses freed indexes. Unnamed screens pair in order.
TEST(PlanMonitorChanges, WindowsFollowTheirMonitorsByNameAndNewOnesTakeTheLowestFreeIndex) {
    const MonitorArea one = Display(1, 0, 1024, 768, true), two = Display(2, 1024, 800, 600),
                      three = Display(3, -800, 800, 600);
    using Move = std::pair<std::size_t, MonitorArea>;
    struct Case {
        const char* what;
        std::vector<CoveredMonitor> covered;
        std::vector<MonitorArea> now;
        std::vector<std::size_t> close;
        std::vector<Move> move;
        std::vector<CoveredMonitor> open;
    };
    const Case cases[] = {
        {"nothing changed", {{one, 0}, {two, 1}}, {one, two}, {}, {}, {}},
        {"the primary flag alone is no change", {{one, 0}}, {{0, 0, 1024, 768, false, one.device}}, {}, {}, {}},
        {"a second monitor plugged in", {{one, 0}}, {one, two}, {}, {}, {{two, 1}}},
        {"the second unplugged", {{one, 0}, {two, 1}}, {one}, {1}, {}, {}},
        {"the primary's mode changed",
         {{one, 0}, {two, 1}},
         {Display(1, 0, 800, 600, true), Display(2, 800, 800, 600)},
         {},
         {{0, Display(1, 0, 800, 600, true)}, {1, Display(2, 800, 800, 600)}},
         {}},
        {"unplugged and another plugged in: the freed index again",
         {{one, 0}, {two, 1}, {three, 2}},
         {one, Display(4, 1024, 1280, 1024), three},
         {1},
         {},
         {{Display(4, 1024, 1280, 1024), 1}}},
        {"indexes held by windows that stay are skipped",
         {{one, 0}, {three, 1}},
         {one, two, three, Display(4, 1824, 640, 480)},
         {},
         {},
         {{two, 2}, {Display(4, 1824, 640, 480), 3}}},
        {"every monitor replaced: the freed first index again", {{one, 0}}, {two}, {0}, {}, {{two, 0}}},
        {"a window that came late keeps its index when the first goes",
         {{one, 0}, {two, 3}},
         {two, one},
         {},
         {},
         {}},
        {"unnamed screens (Windows 95) pair in order: a resolution change moves",
         {{{0, 0, 640, 480, true, ""}, 0}},
         {{0, 0, 800, 600, true, ""}},
         {},
         {{0, {0, 0, 800, 600, true, ""}}},
         {}},
    };
    // open is checked field by field on area and index, and empty() must agree with all three
    // lists being empty.
    for (const Case& c : cases) {
        const MonitorChanges changes = PlanMonitorChanges(c.covered, c.now);
        EXPECT_EQ(changes.close, c.close) << c.what;
        EXPECT_EQ(changes.move, c.move) << c.what;
        ASSERT_EQ(changes.open.size(), c.open.size()) << c.what;
        for (std::size_t i = 0; i < c.open.size(); ++i) {
            EXPECT_EQ(changes.open[i].area, c.open[i].area) << c.what;
            EXPECT_EQ(changes.open[i].index, c.open[i].index) << c.what;
        }
        EXPECT_EQ(changes.empty(), c.close.empty() && c.move.empty() && c.open.empty()) << c.what;
    }
}

}  // namespace
}  // namespace vermix
