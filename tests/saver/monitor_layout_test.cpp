#include "saver/monitor_layout.h"

#include <gtest/gtest.h>

namespace vermix {
namespace {

const MonitorArea kScreen{0, 0, 1024, 768, false};

TEST(SaverMonitors, ThePrimaryComesFirstAndTheOthersKeepTheirOrder) {
    struct Case {
        const char* what;
        std::vector<MonitorArea> reported;
        std::vector<MonitorArea> expected;
    };
    const Case cases[] = {
        {"nothing reported: the screen alone", {}, {{0, 0, 1024, 768, true}}},
        {"one monitor", {{0, 0, 1280, 1024, true}}, {{0, 0, 1280, 1024, true}}},
        {"second monitor to the right",
         {{0, 0, 1024, 768, true}, {1024, 0, 800, 600, false}},
         {{0, 0, 1024, 768, true}, {1024, 0, 800, 600, false}}},
        {"second monitor to the left, reported first",
         {{-800, 0, 800, 600, false}, {0, 0, 1024, 768, true}},
         {{0, 0, 1024, 768, true}, {-800, 0, 800, 600, false}}},
        {"three, primary in the middle",
         {{-800, 0, 800, 600, false}, {0, 0, 1024, 768, true}, {1024, -200, 1920, 1080, false}},
         {{0, 0, 1024, 768, true}, {-800, 0, 800, 600, false}, {1024, -200, 1920, 1080, false}}},
        {"none marked primary: the one at the origin",
         {{-800, 0, 800, 600, false}, {0, 0, 1024, 768, false}},
         {{0, 0, 1024, 768, true}, {-800, 0, 800, 600, false}}},
        {"none marked and none at the origin: the first",
         {{10, 10, 800, 600, false}, {810, 10, 800, 600, false}},
         {{10, 10, 800, 600, true}, {810, 10, 800, 600, false}}},
        {"empty rectangles are left out",
         {{0, 0, 0, 768, false}, {0, 0, 1024, 768, true}, {1024, 0, 800, -1, false}},
         {{0, 0, 1024, 768, true}}},
        {"only empty rectangles: the screen", {{0, 0, 0, 0, true}}, {{0, 0, 1024, 768, true}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SaverMonitors(c.reported, kScreen), c.expected) << c.what;
}

TEST(MonitorSeed, ThePrimaryKeepsTheReadingOthersFollowItWithinTheDay) {
    EXPECT_EQ(MonitorSeed(45296789, 0), 45296789u);
    EXPECT_EQ(MonitorSeed(45296789, 1), 45296790u);
    EXPECT_EQ(MonitorSeed(45296789, 2), 45296791u);
    EXPECT_EQ(MonitorSeed(86399999, 0), 86399999u);
    EXPECT_EQ(MonitorSeed(86399999, 1), 0u) << "the last millisecond of the day is followed by the first";
    EXPECT_EQ(MonitorSeed(86399998, 3), 1u);
}

}  // namespace
}  // namespace vermix
