#include "mouse_rule.h"

#include <cstdlib>

namespace vermix {

void ResetMouseTracker(MouseTracker& tracker, std::int32_t cursorX, std::int32_t cursorY) {
    tracker.firstMoveSeen = false;
    tracker.lastX = cursorX;
    tracker.lastY = cursorY;
}

bool PointerMoveAsksClose(MouseTracker& tracker, std::int32_t x, std::int32_t y) {
    if (!tracker.firstMoveSeen) {
        // Windows sends a move when a window appears under the cursor.
        tracker.firstMoveSeen = true;
        return false;
    }
    return std::llabs(std::int64_t{x} - tracker.lastX) > kMouseTolerance ||
           std::llabs(std::int64_t{y} - tracker.lastY) > kMouseTolerance;
}

}  // namespace vermix
