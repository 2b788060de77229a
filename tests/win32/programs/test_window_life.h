// What the test programs with windows share: handing a window's handle to
// the test through a file, and the message loop that keeps the windows until
// the program is killed or its main window is destroyed.
#pragma once

#include <windows.h>

#include <cstdio>

// The handle in decimal, as the tests read it.
inline void WriteHandle(const char* path, HWND window) {
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
        std::fclose(out);
    }
}

inline int RunMessageLoop() {
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
