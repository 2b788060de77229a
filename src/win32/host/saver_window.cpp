#include "host/saver_host.h"

#include <iterator>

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

HWND CreateSaverWindow(HWND parent, const char* className, WNDPROC procedure, HBRUSH background) {
    const HINSTANCE instance = TheSaverHost().instance;
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_SAVEBITS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);

    HWND window = nullptr;
    if (parent != nullptr) {
        RECT area{};
        GetWindowRect(parent, &area);
        window = CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 0, area.right - area.left,
                                 area.bottom - area.top, parent, nullptr, instance, nullptr);
    } else {
        // The maximised style makes it cover the screen.
        window = CreateWindowExA(WS_EX_TOPMOST, className, "", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 0, 0,
                                 nullptr, nullptr, instance, nullptr);
    }
    if (window == nullptr) ExitProcess(0);
    return window;
}

void ResetMouseTracking() {
    POINT cursor{};
    GetCursorPos(&cursor);
    vermix::ResetMouseTracker(TheSaverHost().mouse, cursor.x, cursor.y);
}

namespace {

void RequestClose() {
    SaverHost& host = TheSaverHost();
    if (host.closing) return;
    host.closing = VerifyClose();
}

LRESULT OnCreate(HWND, WPARAM, LPARAM) {
    ResetMouseTracking();
    return 0;
}

LRESULT OnDestroy(HWND, WPARAM, LPARAM) {
    PostQuitMessage(0);
    return 0;
}

LRESULT OnSetCursor(HWND, WPARAM, LPARAM) {
    SetCursor(nullptr);
    return 0;
}

LRESULT OnMouseMove(HWND, WPARAM, LPARAM lParam) {
    if (vermix::MouseMoveAsksClose(TheSaverHost().mouse, static_cast<std::uint32_t>(lParam))) RequestClose();
    return 0;
}

LRESULT OnCloseInput(HWND, WPARAM, LPARAM) {
    RequestClose();
    return 0;
}

struct Handler {
    UINT message;
    LRESULT (*handle)(HWND, WPARAM, LPARAM);
};

constexpr Handler kHandlers[] = {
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
    for (const Handler& handler : kHandlers) {
        if (handler.message == message) return handler.handle(window, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

