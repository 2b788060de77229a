// When input ends vermix in its own window: any key or button at once; pointer
// motion only from the second motion event on, and only once the pointer is 5
// pixels or more away from where it was at start on either axis. Jitter of up
// to 4 pixels is tolerated, and slow drifts add up because the start position
// is never updated.
#pragma once

#include <cstdlib>

namespace vermix::x11 {

constexpr int kMoveThreshold = 5;

struct CloseRule {
    int startX = 0;  // pointer position at start, root coordinates
    int startY = 0;
    bool firstMoveSeen = false;
};

// Called for each pointer motion (root coordinates); true when it ends the run.
inline bool MotionEnds(CloseRule& rule, int x, int y) {
    if (!rule.firstMoveSeen) {
        rule.firstMoveSeen = true;
        return false;
    }
    return std::abs(x - rule.startX) >= kMoveThreshold || std::abs(y - rule.startY) >= kMoveThreshold;
}

}  // namespace vermix::x11
