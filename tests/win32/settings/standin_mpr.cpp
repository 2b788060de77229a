// Stands in for the 95/98 family's MPR.DLL. It appends one line per event to
// the file named by the environment variable VERMIX_MPR_LOG: "load" when a
// process loads it, the arguments of each PwdChangePasswordA call, and
// "free" or "exit" when it is unloaded by FreeLibrary or by the process
// ending with it still loaded.
#include <windows.h>

#include <cstdio>

namespace {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VERMIX_MPR_LOG", path, sizeof path) == 0) return;
    FILE* log = std::fopen(path, "a");
    if (log == nullptr) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(log, format, args);
    va_end(args);
    std::fclose(log);
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved1,
                                                                 DWORD reserved2) {
    Log("PwdChangePasswordA \"%s\" %lld %lu %lu\n", provider ? provider : "(null)",
        static_cast<long long>(reinterpret_cast<INT_PTR>(parent)), static_cast<unsigned long>(reserved1),
        static_cast<unsigned long>(reserved2));
    return 0;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) Log("load\n");
    // A null `reserved` on detach means FreeLibrary, otherwise process exit.
    if (reason == DLL_PROCESS_DETACH) Log(reserved == nullptr ? "free\n" : "exit\n");
    return TRUE;
}
