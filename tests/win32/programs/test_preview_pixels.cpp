// The display settings' preview, in one process: a window at (100, 100)
// whose client area holds a 320 x 240 preview area at (40, 30), and the
// saver's own preview drawn into that area by the saver's units. (Wine does
// not show what one process draws into a child of another process's
// window, so the real preview's pixels cannot be seen there.)
//   test_preview_pixels HWND_FILE SEED TICKS [black]
// writes the host window's handle to HWND_FILE; closing that window destroys
// the preview as the display settings do, and the program ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/saver_host.h"
#include "animation/animation_window.h"

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 4) return 2;
    InitSaverHost(instance);
    vermix::SaverSettings settings;
    for (int i = 4; i < __argc; ++i)
        if (std::strcmp(__argv[i], "black") == 0) settings.Desktop = false;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = "vermix_test_preview_pixels";
    RegisterClassA(&windowClass);
    const HWND host = CreateWindowExA(WS_EX_TOPMOST, "vermix_test_preview_pixels", "preview host",
                                      WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, instance, nullptr);
    const HWND area = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 40, 30, 320, 240, host,
                                      nullptr, instance, nullptr);
    UpdateWindow(host);
    if (FILE* out = std::fopen(__argv[1], "w")) {
        std::fprintf(out, "%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(host)));
        std::fclose(out);
    }
    vermix::FixedClock clock(static_cast<std::uint32_t>(std::strtoul(__argv[2], nullptr, 10)));
    RunPreview(area, AnimationRun{settings, clock, std::atoll(__argv[3])});
    return 0;
}
