// Answers questions about windows, one line on standard output:
//   test_query foreground   -> the foreground window's handle (0 if none)
//   test_query foreground-at X Y... -> "yes" when the foreground window is
//                              the top-level window at one of the points,
//                              else "no" (one process for what would take
//                              several)
//   test_query at X Y       -> "hwnd class exstyle left top right bottom" of
//                              the top-level window at screen point (X, Y)
//   test_query child HWND   -> "hwnd class style left top right bottom" of
//                              HWND's first child, the rectangle relative to
//                              HWND; "0" when it has none
//   test_query post HWND M.. -> posts the messages M (destroy, timer, close;
//                              M*N posts it N times)
//                              to HWND in this order, at once
//   test_query monitors     -> one line per monitor, in the order
//                              EnumDisplayMonitors gives them:
//                              "left top right bottom primary|other"
//   test_query invalidate HWND -> marks all of HWND for repainting, erasing
//                              the background first, and has it repaint now:
//                              "repainted", or "failed"
//   test_query windows CLASS -> "windows" and the rectangle
//                              "left,top,right,bottom" of each visible
//                              top-level window of the class, top first
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND TopLevelAt(int x, int y) {
    const HWND window = WindowFromPoint(POINT{x, y});
    return window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info)) {
        std::printf("? ? ? ? unknown\n");
        return TRUE;
    }
    const RECT& r = info.rcMonitor;
    std::printf("%ld %ld %ld %ld %s\n", r.left, r.top, r.right, r.bottom,
                info.dwFlags & MONITORINFOF_PRIMARY ? "primary" : "other");
    return TRUE;
}

BOOL CALLBACK PrintWindowOfClass(HWND window, LPARAM wanted) {
    char className[256] = "";
    GetClassNameA(window, className, sizeof className);
    RECT r{};
    if (std::strcmp(className, reinterpret_cast<const char*>(wanted)) == 0 && IsWindowVisible(window) &&
        GetWindowRect(window, &r))
        std::printf(" %ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "foreground") == 0) {
        std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(GetForegroundWindow())));
        return 0;
    }
    if (argc >= 4 && argc % 2 == 0 && std::strcmp(argv[1], "foreground-at") == 0) {
        const HWND foreground = GetForegroundWindow();
        bool found = false;
        for (int i = 2; i + 1 < argc; i += 2)
            if (foreground != nullptr && TopLevelAt(std::atoi(argv[i]), std::atoi(argv[i + 1])) == foreground)
                found = true;
        std::printf("%s\n", found ? "yes" : "no");
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "at") == 0) {
        const HWND window = TopLevelAt(std::atoi(argv[2]), std::atoi(argv[3]));
        char className[256] = "-";
        RECT rect{};
        LONG_PTR exStyle = 0;
        if (window != nullptr) {
            GetClassNameA(window, className, sizeof className);
            GetWindowRect(window, &rect);
            exStyle = GetWindowLongPtrA(window, GWL_EXSTYLE);
        }
        std::printf("%lld %s %llx %ld %ld %ld %ld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(window)),
                    className, static_cast<unsigned long long>(exStyle), rect.left, rect.top, rect.right,
                    rect.bottom);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "child") == 0) {
        const HWND parent = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::atoll(argv[2])));
        const HWND child = GetWindow(parent, GW_CHILD);
        if (child == nullptr) {
            std::printf("0\n");
            return 0;
        }
        char className[256] = "-";
        GetClassNameA(child, className, sizeof className);
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        std::printf("%lld %s %lx %ld %ld %ld %ld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(child)),
                    className, static_cast<unsigned long>(GetWindowLongA(child, GWL_STYLE)), rect.left, rect.top,
                    rect.right, rect.bottom);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "post") == 0) {
        const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::atoll(argv[2])));
        for (int i = 3; i < argc; ++i) {
            // "timer*N": N timer ticks at once, to bring a colony forward fast.
            const char* times = std::strchr(argv[i], '*');
            const int count = times != nullptr ? std::atoi(times + 1) : 1;
            const auto is = [&](const char* name) { return std::strncmp(argv[i], name, std::strlen(name)) == 0; };
            const UINT message = is("destroy") ? WM_DESTROY : is("timer") ? WM_TIMER : WM_CLOSE;
            for (int n = 0; n < count; ++n) PostMessageA(window, message, message == WM_TIMER ? 5 : 0, 0);
        }
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "monitors") == 0) {
        return EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0) ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "invalidate") == 0) {
        const HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::atoll(argv[2])));
        // Without UpdateWindow the WM_PAINT would wait for the owner's queue to
        // run dry; with it the repaint is done before this returns.
        const bool repainted = InvalidateRect(window, nullptr, TRUE) && UpdateWindow(window);
        std::printf("%s\n", repainted ? "repainted" : "failed");
        return repainted ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "windows") == 0) {
        std::printf("windows");
        EnumWindows(PrintWindowOfClass, reinterpret_cast<LPARAM>(argv[2]));
        std::printf("\n");
        return 0;
    }
    std::fprintf(stderr,
                 "usage: test_query foreground | foreground-at X Y... | at X Y | child HWND | "
                 "post HWND destroy|timer|close... | monitors | invalidate HWND | windows CLASS\n");
    return 2;
}
