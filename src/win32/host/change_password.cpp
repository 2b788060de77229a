// The password-change entry of the 95/98 family's network provider library.
// The library is loaded from the system folder only for the call; on systems
// without it (or without the entry point) nothing happens.
#include "host/change_password.h"

#include "host/system_library.h"

namespace {

using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD reserved1, DWORD reserved2);

}  // namespace

void ChangePassword(HWND parent) {
    const HMODULE library = LoadSystemLibrary("MPR.DLL");
    if (library == nullptr) return;
    if (const auto change = FindFunction<PwdChangePasswordFn>(library, "PwdChangePasswordA"))
        change("SCRSAVE", parent, 0, 0);
    FreeLibrary(library);
}
