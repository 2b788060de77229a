/*
 * Gives the shared close decision, DecideClose, its Windows side: the current user's registry,
 * PASSWORD.CPL loaded from the system folder for VerifyScreenSavePwd, the cursor, the mouse
 * tracker, and WM_DESTROY posted to every host window. CloseIfAllowed builds this on the stack for
 * each close request.
 */
#include "host/saver_host.h"
#include "host/system_library.h"
#include "settings/win32_registry.h"

namespace {

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND);

struct Win32PasswordLibrary final : vermix::PasswordLibrary {
    explicit Win32PasswordLibrary(HMODULE loaded) : module(loaded) {}
    // The library stays loaded for this object's life and is freed once, which is why copying is
    // deleted.
    ~Win32PasswordLibrary() override { FreeLibrary(module); }
    Win32PasswordLibrary(const Win32PasswordLibrary&) = delete;
    Win32PasswordLibrary& operator=(const Win32PasswordLibrary&) = delete;

    bool FindVerifier() override {
        verify = FindFunction<VerifyScreenSavePwdFn>(module, "VerifyScreenSavePwd");
        return verify != nullptr;
    }
    // Calls through verify, which FindVerifier sets; the password prompt's owner is the primary
    // saver window.
    bool Verify() override { return verify(PrimarySaverWindow()) != FALSE; }

    HMODULE module;
    VerifyScreenSavePwdFn verify = nullptr;
};

struct Win32CloseSystem final : vermix::CloseSystem {
    vermix::Registry& CurrentUser() override { return registry; }
    std::unique_ptr<vermix::PasswordLibrary> LoadPasswordLibrary() override {
        const HMODULE module = LoadSystemLibrary("PASSWORD.CPL");
        if (module == nullptr) return nullptr;
        return std::make_unique<Win32PasswordLibrary>(module);
    }
    void ShowCursor(bool show) override { ::ShowCursor(show ? TRUE : FALSE); }
    void ResetMouse() override { ResetMouseTrackerAtCursor(); }
    void PostClose() override {
        for (const SaverHost::Window& window : TheSaverHost().windows) PostMessageA(window.handle, WM_DESTROY, 0, 0);
    }

    vermix::Win32Registry registry;
};

}  // namespace

bool CloseIfAllowed() {
    Win32CloseSystem system;
    return vermix::DecideClose(TheSaverHost().isWinNT, system);
}
