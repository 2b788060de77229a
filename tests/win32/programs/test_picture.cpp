// Puts a known picture over the whole virtual screen (every monitor) in an
// ordinary (not topmost) window, makes it the foreground window and keeps it
// there until killed. Each monitor shows four quadrants of its own
// rectangle: the primary in kPictureColours, every other monitor in
// kOtherMonitorColours. Writes the window's handle, in decimal, to the file
// named by the first argument, once it is shown.
//
// It also shows a small topmost window that is never activated, painted in
// the colour of the picture under it: the window the system would bring
// forward next if nobody gave the foreground back to the picture.
#include <windows.h>

#include <vector>

#include "test_colours.h"
#include "test_window_life.h"

namespace {

struct MonitorArea {
    RECT rect;
    bool primary;
};

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        reinterpret_cast<std::vector<MonitorArea>*>(list)->push_back(
            {info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return TRUE;
}

std::vector<MonitorArea> Monitors() {
    std::vector<MonitorArea> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors.empty()) {
        monitors.push_back({{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, true});
    }
    return monitors;
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(window, &paint);
        // The quadrants are laid out on the monitors, so that any window of
        // this class shows the part of the picture it covers.
        RECT windowRect{};
        GetWindowRect(window, &windowRect);
        RECT client{};
        GetClientRect(window, &client);
        Fill(dc, client, RGB(0, 0, 0));  // what lies on no monitor
        for (const MonitorArea& monitor : Monitors()) {
            RECT m = monitor.rect;
            OffsetRect(&m, -windowRect.left, -windowRect.top);
            const LONG midX = m.left + (m.right - m.left) / 2;
            const LONG midY = m.top + (m.bottom - m.top) / 2;
            const RECT quadrants[4] = {{m.left, m.top, midX, midY},
                                       {midX, m.top, m.right, midY},
                                       {m.left, midY, midX, m.bottom},
                                       {midX, midY, m.right, m.bottom}};
            const COLORREF* colours = monitor.primary ? kPictureColours : kOtherMonitorColours;
            for (int i = 0; i < 4; ++i) Fill(dc, quadrants[i], colours[i]);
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
    const HWND window =
        CreateWindowExA(0, "vermix_test_picture", "picture", WS_POPUP | WS_VISIBLE,
                        GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr,
                        instance, nullptr);
    UpdateWindow(window);
    constexpr int kDecoySize = 32;
    const HWND decoy = CreateWindowExA(WS_EX_TOPMOST, "vermix_test_picture", "decoy", WS_POPUP,
                                       GetSystemMetrics(SM_CXSCREEN) - 2 * kDecoySize,
                                       GetSystemMetrics(SM_CYSCREEN) - 2 * kDecoySize, kDecoySize, kDecoySize,
                                       nullptr, nullptr, instance, nullptr);
    ShowWindow(decoy, SW_SHOWNOACTIVATE);
    UpdateWindow(decoy);
    SetForegroundWindow(window);
    if (commandLine != nullptr && commandLine[0] != '\0') WriteHandle(commandLine, window);
    return RunMessageLoop();
}
