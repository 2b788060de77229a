/*
 * These tests check when pointer movement makes the saver close. ResetMouseTracker records a start
 * position. The first PointerMoveAsksClose after it never asks to close. Later calls ask once
 * either coordinate lies more than 4 pixels from that start. Moves within the tolerance leave the
 * start where it was.
 */
#include "saver/mouse_rule.h"

#include <gtest/gtest.h>

namespace vermix {
namespace {

struct MoveCase {
    std::int32_t x, y;
    bool closes;
};

class MouseMoveTest : public ::testing::TestWithParam<MoveCase> {};

// The tolerance is applied per axis: 504,296 is 4 off in both axes and stays, while 505,300 is 5
// off in x alone and closes.
TEST_P(MouseMoveTest, ToleratesFourPixelsFromTheStart) {
    MouseTracker tracker;
    ResetMouseTracker(tracker, 500, 300);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 500, 300));  // the first move
    EXPECT_EQ(PointerMoveAsksClose(tracker, GetParam().x, GetParam().y), GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MouseMoveTest,
    ::testing::Values(MoveCase{500, 300, false}, MoveCase{504, 304, false}, MoveCase{496, 296, false},
                      MoveCase{504, 296, false}, MoveCase{505, 300, true}, MoveCase{495, 300, true},
                      MoveCase{500, 305, true}, MoveCase{500, 295, true}, MoveCase{0, 0, true},
                      MoveCase{-500, 300, true}));

// The second call at the same far point closes, which shows the ignored first move did not replace
// the start 10,10.
TEST(MouseMoveTest, FirstMoveIsIgnoredHoweverFar) {
    MouseTracker tracker;
    ResetMouseTracker(tracker, 10, 10);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 900, 700));
    EXPECT_TRUE(PointerMoveAsksClose(tracker, 900, 700));
}

TEST(MouseMoveTest, SmallMovesDoNotMoveTheStart) {
    // Drifting 3 pixels at a time adds up: the start position stays put.
    MouseTracker tracker;
    ResetMouseTracker(tracker, 100, 100);
    PointerMoveAsksClose(tracker, 100, 100);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 103, 100));
    EXPECT_TRUE(PointerMoveAsksClose(tracker, 106, 100));
}

// From start -3, x = 0 and x = -7 are 3 and 4 away and stay, while -8 is 5 away and closes; the y
// of 4 at -7 is within tolerance too.
TEST(MouseMoveTest, NegativePositionsCompareAsNumbers) {
    // A monitor left of the primary lies at negative screen coordinates.
    MouseTracker tracker;
    ResetMouseTracker(tracker, -3, 0);
    PointerMoveAsksClose(tracker, 0, 0);
    EXPECT_FALSE(PointerMoveAsksClose(tracker, 0, 0));
    EXPECT_FALSE(PointerMoveAsksClose(tracker, -7, 4));
    EXPECT_TRUE(PointerMoveAsksClose(tracker, -8, 0));
}

}  // namespace
}  // namespace vermix
