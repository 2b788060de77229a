// The rules by which input ends the saver: how far the mouse may drift, and
// the close decision with its password check on the 95/98 family. Kept apart
// from Windows so that they are tested natively; the saver supplies the
// system calls through CloseSystem.
#pragma once

#include <cstdint>
#include <memory>

#include "settings_store.h"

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

// A loaded password library (PASSWORD.CPL); destroying it frees it.
struct PasswordLibrary {
    virtual ~PasswordLibrary() = default;
    // Looks up VerifyScreenSavePwd; false when the library lacks it.
    virtual bool FindVerifier() = 0;
    // Calls VerifyScreenSavePwd for the saver window: true when the user
    // gave the right password.
    virtual bool Verify() = 0;
};

// The system calls the close decision makes.
struct CloseSystem {
    virtual ~CloseSystem() = default;
    virtual Registry& CurrentUser() = 0;
    // Null when the library cannot be loaded.
    virtual std::unique_ptr<PasswordLibrary> LoadPasswordLibrary() = 0;
    virtual void ShowCursor(bool show) = 0;
    // After a prompt: the next move is a first move again, from where the
    // cursor is now.
    virtual void ResetMouse() = 0;
    // Asks the saver window to go (posts WM_DESTROY to it).
    virtual void PostClose() = 0;
};

inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";
inline constexpr const char* kUsePasswordValue = "ScreenSaveUsePassword";

// Decides whether the saver closes on qualifying input, and if so asks the
// window to go. On the NT family it always closes; on 95/98 it asks for the
// password when the system requires one, and only an explicit "wrong
// password" keeps it running.
bool VerifyClose(bool isWinNT, CloseSystem& system);

}  // namespace vermix
