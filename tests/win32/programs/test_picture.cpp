// Puts a known picture over the whole screen in an ordinary (not topmost)
// window, makes it the foreground window and keeps it there until killed.
// Writes the window's handle, in decimal, to the file named by the first
// argument, once it is shown.
//
// It also shows a small topmost window that is never activated, painted in
// the colour of the picture under it: the window the system would bring
// forward next if nobody gave the foreground back to the picture.
#include <windows.h>

#include <cstdio>

#include "test_colours.h"

namespace {

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        // The quadrants are laid out on the screen, so that any window of
        // this class shows the part of the picture it covers.
        RECT windowRect{};
        GetWindowRect(window, &windowRect);
        const LONG midX = GetSystemMetrics(SM_CXSCREEN) / 2 - windowRect.left;
        const LONG midY = GetSystemMetrics(SM_CYSCREEN) / 2 - windowRect.top;
        const LONG beyond = 1 << 16;
        const RECT quadrants[4] = {{-beyond, -beyond, midX, midY},
                                   {midX, -beyond, beyond, midY},
                                   {-beyond, midY, midX, beyond},
                                   {midX, midY, beyond, beyond}};
        for (int i = 0; i < 4; ++i) {
            const HBRUSH brush = CreateSolidBrush(kPictureColours[i]);
            FillRect(dc, &quadrants[i], brush);
            DeleteObject(brush);
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_MOUSEACTIVATE && GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) {
        return MA_NOACTIVATE;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PictureProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "vermix_test_picture";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, "vermix_test_picture", "picture", WS_POPUP | WS_VISIBLE, 0, 0,
                                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                        nullptr, instance, nullptr);
    UpdateWindow(window);
    constexpr int kDecoySize = 32;
    const HWND decoy = CreateWindowExA(WS_EX_TOPMOST, "vermix_test_picture", "decoy", WS_POPUP,
                                       GetSystemMetrics(SM_CXSCREEN) - 2 * kDecoySize,
                                       GetSystemMetrics(SM_CYSCREEN) - 2 * kDecoySize, kDecoySize, kDecoySize,
                                       nullptr, nullptr, instance, nullptr);
    ShowWindow(decoy, SW_SHOWNOACTIVATE);
    UpdateWindow(decoy);
    SetForegroundWindow(window);
    if (commandLine != nullptr && commandLine[0] != '\0') {
        if (FILE* out = std::fopen(commandLine, "w")) {
            std::fprintf(out, "%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
            std::fclose(out);
        }
    }
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
