// The close decision: once input asks the saver to go, whether it goes, with
// the password check on the 95/98 family. Kept apart from Windows so that it
// is tested natively; the saver supplies the system calls through
// CloseSystem.
#pragma once

#include <memory>

#include "settings_store.h"

namespace vermix {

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
bool DecideClose(bool isWinNT, CloseSystem& system);

}  // namespace vermix
