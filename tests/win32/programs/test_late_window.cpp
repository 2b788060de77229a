// Opens a plain window, as an application or a notification would, in a
// colour that is in neither the test picture nor the crawlers
// (kLateWindowColour), and keeps it until killed. Arguments: left top width
// height in virtual-screen coordinates, and the file to write the window's
// handle to (decimal) once it is shown.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "test_colours.h"
#include "test_window_life.h"

namespace {

LRESULT CALLBACK LateWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: test_late_window LEFT TOP WIDTH HEIGHT HWND_FILE\n");
        return 2;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = LateWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = CreateSolidBrush(kLateWindowColour);
    windowClass.lpszClassName = "vermix_test_late_window";
    RegisterClassA(&windowClass);
    const HWND window = CreateWindowExA(0, windowClass.lpszClassName, "late window", WS_POPUP, std::atoi(argv[1]),
                                        std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
    if (window == nullptr) return 1;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (!IsWindowVisible(window)) return 1;
    WriteHandle(argv[5], window);
    return RunMessageLoop();
}
