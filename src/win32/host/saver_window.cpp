#include <windowsx.h>

#include <algorithm>

#include "host/message_table.h"
#include "host/saver_host.h"

SaverHost& TheSaverHost() {
    static SaverHost host;
    return host;
}

bool IsWinNT() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void InitSaverHost(HINSTANCE instance) {
    SaverHost& host = TheSaverHost();
    host.instance = instance;
    host.isWinNT = IsWinNT();
}

HWND CreateSaverWindow(HWND parent, const char* className, WNDPROC procedure, HBRUSH background, const RECT& area,
                       void* creation) {
    SaverHost& host = TheSaverHost();
    WNDCLASSA windowClass{};
    if (!GetClassInfoA(host.instance, className, &windowClass)) {
        windowClass.style = CS_OWNDC | CS_SAVEBITS;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = host.instance;
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);
    }

    HWND window = nullptr;
    if (parent != nullptr) {
        RECT parentArea{};
        GetWindowRect(parent, &parentArea);
        window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0,
                                 parentArea.right - parentArea.left, parentArea.bottom - parentArea.top, parent,
                                 nullptr, host.instance, creation);
    } else {
        // Placed and sized by the program itself: a window manager must not
        // be relied upon to maximise it onto the right monitor.
        window = CreateWindowExA(WS_EX_TOPMOST, className, "", WS_POPUP | WS_VISIBLE, area.left, area.top,
                                 area.right - area.left, area.bottom - area.top, nullptr, nullptr, host.instance,
                                 creation);
    }
    if (window != nullptr) host.windows.push_back({window, false});
    return window;
}

void CloseSaverWindow(HWND window) {
    auto& windows = TheSaverHost().windows;
    std::erase_if(windows, [window](const SaverHost::Window& w) { return w.handle == window; });
    DestroyWindow(window);
}

HWND PrimarySaverWindow() {
    const SaverHost& host = TheSaverHost();
    return host.windows.empty() ? nullptr : host.windows.front().handle;
}

void ResetMouseTrackerAtCursor() {
    POINT cursor{};
    GetCursorPos(&cursor);
    vermix::ResetMouseTracker(TheSaverHost().mouse, cursor.x, cursor.y);
}

namespace {

void RequestClose() {
    SaverHost& host = TheSaverHost();
    // While the password prompt is open its message loop still delivers
    // input to the other monitors' windows: that must not ask again.
    if (host.closing || host.asking) return;
    host.asking = true;
    host.closing = CloseIfAllowed();
    host.asking = false;
}

LRESULT OnCreate(HWND, WPARAM, LPARAM) {
    // Each window is added once its creation has returned: none yet means
    // this is the run's first.
    if (TheSaverHost().windows.empty()) ResetMouseTrackerAtCursor();
    return 0;
}

LRESULT OnDestroy(HWND window, WPARAM, LPARAM) {
    SaverHost& host = TheSaverHost();
    const auto entry = std::find_if(host.windows.begin(), host.windows.end(),
                                    [window](const SaverHost::Window& w) { return w.handle == window; });
    // A window that never finished its creation is not one of the saver's.
    if (entry == host.windows.end() || entry->destroyed) return 0;
    entry->destroyed = true;
    if (std::all_of(host.windows.begin(), host.windows.end(), [](const SaverHost::Window& w) { return w.destroyed; }))
        PostQuitMessage(0);
    return 0;
}

LRESULT OnSetCursor(HWND, WPARAM, LPARAM) {
    SetCursor(nullptr);
    return 0;
}

LRESULT OnMouseMove(HWND window, WPARAM, LPARAM lParam) {
    // The start position is on the screen; each monitor's window reports
    // moves in its own client coordinates.
    POINT position{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(window, &position);
    if (vermix::PointerMoveAsksClose(TheSaverHost().mouse, position.x, position.y)) RequestClose();
    return 0;
}

LRESULT OnCloseInput(HWND, WPARAM, LPARAM) {
    RequestClose();
    return 0;
}

constexpr MessageHandler<LRESULT> kHandlers[] = {
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_SETCURSOR, OnSetCursor},
    {WM_MOUSEMOVE, OnMouseMove},
    {WM_KEYDOWN, OnCloseInput},
    {WM_SYSKEYDOWN, OnCloseInput},
    {WM_LBUTTONDOWN, OnCloseInput},
    {WM_RBUTTONDOWN, OnCloseInput},
    {WM_MBUTTONDOWN, OnCloseInput},
};

}  // namespace

LRESULT CALLBACK DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto* handler = FindHandler(kHandlers, message)) return handler->handle(window, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}
