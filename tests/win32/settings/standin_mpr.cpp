// Stands in for the 95/98 family's MPR.DLL: its password-change entry writes
// the arguments it was called with, one line, to the file named by the
// environment variable VERMIX_MPR_LOG, and returns success.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved1, DWORD reserved2) {
    char path[MAX_PATH] = {};
    if (GetEnvironmentVariableA("VERMIX_MPR_LOG", path, sizeof path) == 0) return 0;
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "PwdChangePasswordA \"%s\" %lld %lu %lu\n", provider ? provider : "(null)",
                     static_cast<long long>(reinterpret_cast<INT_PTR>(parent)), static_cast<unsigned long>(reserved1),
                     static_cast<unsigned long>(reserved2));
        std::fclose(log);
    }
    return 0;
}
