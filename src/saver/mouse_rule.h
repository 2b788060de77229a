// How far the pointer may drift before a running saver takes it for a user.
// The Windows saver and vermix both go by it; it needs nothing from either
// system.
#pragma once

#include <cstdint>

namespace vermix {

// Moves of up to this many pixels on both axes from the start position are
// jitter, not a user.
constexpr std::int32_t kMouseTolerance = 4;

struct MouseTracker {
    bool firstMoveSeen = false;
    // Screen position when the saver started or last asked for a password.
    std::int32_t lastX = 0, lastY = 0;
};

// Forgets the first move and records the cursor position: at window
// creation and after a password prompt.
void ResetMouseTracker(MouseTracker& tracker, std::int32_t cursorX, std::int32_t cursorY);

// A pointer move to (x, y), in the screen coordinates of the start position.
// True when the move is large enough to close. The first move after a reset
// is ignored whatever its size.
bool PointerMoveAsksClose(MouseTracker& tracker, std::int32_t x, std::int32_t y);

}  // namespace vermix
