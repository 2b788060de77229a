// Stands in for the display settings' preview: a window at (100, 100) whose
// client area holds a 320 x 240 preview area at (40, 30). Arguments: the file
// to write the preview area's handle to (decimal), and a file whose
// appearance makes it destroy the preview area, as the display settings do
// when they close the preview.
#include <windows.h>

#include <string>

#include "test_window_life.h"

namespace {

constexpr UINT_PTR kPollTimer = 1;
std::string g_trigger;
HWND g_previewArea = nullptr;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && g_previewArea != nullptr &&
        GetFileAttributesA(g_trigger.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DestroyWindow(g_previewArea);
        g_previewArea = nullptr;
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 2;
    g_trigger = __argv[2];

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "vermix_test_preview_host";
    RegisterClassA(&windowClass);
    const HWND host = CreateWindowExA(0, "vermix_test_preview_host", "preview host", WS_POPUP | WS_VISIBLE, 100,
                                      100, 400, 300, nullptr, nullptr, instance, nullptr);
    g_previewArea = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 40, 30, 320, 240, host,
                                    nullptr, instance, nullptr);
    SetTimer(host, kPollTimer, 100, nullptr);
    WriteHandle(__argv[1], g_previewArea);
    return RunMessageLoop();
}
