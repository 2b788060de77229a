/*
 * Decides on closing: on NT it always posts the close, and otherwise it reads the desktop's
 * password flag and, when set, runs the password library's check with the cursor shown. The result
 * stays true unless Verify answers false.
 */
#include "close_rules.h"

namespace vermix {

bool DecideClose(bool isWinNT, CloseSystem& system) {
    bool result = true;
    if (isWinNT) {
        system.PostClose();
        return true;
    }
    if (const std::unique_ptr<RegistryKey> key = system.CurrentUser().OpenForRead(kDesktopKey)) {
        const std::optional<std::uint32_t> usePassword = QueryWord(*key, kUsePasswordValue);
        if (usePassword && *usePassword != 0) {
            if (std::unique_ptr<PasswordLibrary> library = system.LoadPasswordLibrary()) {
                const bool found = library->FindVerifier();
                system.ShowCursor(true);
                // When the verifier is missing, result stays true and the saver closes.
                if (found) result = library->Verify();
                system.ShowCursor(false);
                system.ResetMouse();
                // Reset explicitly because the key is destroyed later at scope end.
                library.reset();  // freed before the key is closed
            }
        }
    }
    if (result) system.PostClose();
    return result;
}

}  // namespace vermix
