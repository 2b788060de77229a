/*
 * Applies the rules by which input ends the saver. ResetMouseTracker records the cursor and rearms
 * the skip of the first move, which PointerMoveAsksClose consumes before comparing later moves
 * with that position. VerifyClose posts the close at once on NT, and on 95/98 first consults the
 * registry and the password library through CloseSystem.
 */
#include "input_rules.h"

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
    // Widened to 64 bits so the difference cannot overflow: x going from 100 to 105 closes, to 104
    // does not.
    return std::llabs(std::int64_t{x} - tracker.lastX) > kMouseTolerance ||
           std::llabs(std::int64_t{y} - tracker.lastY) > kMouseTolerance;
}

bool VerifyClose(bool isWinNT, CloseSystem& system) {
    bool result = true;
    if (isWinNT) {
        system.PostClose();
        return true;
    }
    // A missing key or value, a zero value, an unloadable library or a missing verifier all leave
    // result true, so the saver closes.
    if (const std::unique_ptr<RegistryKey> key = system.CurrentUser().OpenForRead(kDesktopKey)) {
        const std::optional<std::uint32_t> usePassword = QueryWord(*key, kUsePasswordValue);
        if (usePassword && *usePassword != 0) {
            if (std::unique_ptr<PasswordLibrary> library = system.LoadPasswordLibrary()) {
                const bool found = library->FindVerifier();
                system.ShowCursor(true);
                if (found) result = library->Verify();
                system.ShowCursor(false);
                system.ResetMouse();
                library.reset();  // freed before the key is closed
            }
        }
    }
    if (result) system.PostClose();
    return result;
}

}  // namespace vermix
