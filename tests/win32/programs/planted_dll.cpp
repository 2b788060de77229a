// A DLL planted where a program must not look for one: beside it, or in the
// current folder, under the name of a DLL the program uses. Being loaded is
// the fault, so its DllMain leaves a mark: one line with its own path,
// appended to the file named by VERMIX_PLANTED_LOG. It exports what the
// saver would call in the real DLLs, so that a program importing it by name
// still starts and the mark shows, rather than a failed start.
// Lean: without mmsystem.h, whose PlaySoundA is declared imported.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

void LeaveMark(HINSTANCE self) {
    char log[MAX_PATH] = {};
    char path[MAX_PATH + 2] = {};
    if (GetEnvironmentVariableA("VERMIX_PLANTED_LOG", log, MAX_PATH) == 0) return;
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    path[length++] = '\r';
    path[length++] = '\n';
    const HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, path, length, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) LeaveMark(self);
    return TRUE;
}

// winmm's
extern "C" __declspec(dllexport) BOOL WINAPI PlaySoundA(LPCSTR, HMODULE, DWORD) { return TRUE; }
// MPR.DLL's on 95/98
extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR, HWND, DWORD, DWORD) { return 0; }
// PASSWORD.CPL's: the password is right, so that a close goes through.
extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND) { return TRUE; }
