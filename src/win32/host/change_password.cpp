// The password-change entry of the 95/98 family's network provider library.
// The library is loaded only for the call; on systems without it (or without
// the entry point) nothing happens.
#include "host/change_password.h"

#include <cstdint>

namespace {

using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR provider, HWND parent, DWORD reserved1, DWORD reserved2);

}  // namespace

void ChangePassword(HWND parent) {
    const HMODULE library = LoadLibraryA("MPR.DLL");
    // Handles up to 32 are the error codes of the 16-bit loader.
    if (reinterpret_cast<std::uintptr_t>(library) <= 32) return;
    if (const FARPROC entry = GetProcAddress(library, "PwdChangePasswordA")) {
        const auto change = reinterpret_cast<PwdChangePasswordFn>(reinterpret_cast<void*>(entry));
        change("SCRSAVE", parent, 0, 0);
    }
    FreeLibrary(library);
}
