// Answers questions about windows, one line on standard output:
//   test_query foreground   -> the foreground window's handle (0 if none)
//   test_query at X Y       -> "hwnd class exstyle left top right bottom" of
//                              the top-level window at screen point (X, Y)
//   test_query child HWND   -> "hwnd class style left top right bottom" of
//                              HWND's first child, the rectangle relative to
//                              HWND; "0" when it has none
//   test_query post HWND M.. -> posts the messages M (destroy, timer, close)
//                              to HWND in this order, at once
//   test_query active-at X Y -> "1" when the top-level window at screen point
//                              (X, Y) is the foreground window, else "0"
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND TopLevelAt(int x, int y) {
    const HWND window = WindowFromPoint(POINT{x, y});
    return window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "foreground") == 0) {
        std::printf("%lld\n", static_cast<long long>(reinterpret_cast<INT_PTR>(GetForegroundWindow())));
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "active-at") == 0) {
        const HWND window = TopLevelAt(std::atoi(argv[2]), std::atoi(argv[3]));
        std::printf("%d\n", window != nullptr && window == GetForegroundWindow() ? 1 : 0);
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
            const UINT message = std::strcmp(argv[i], "destroy") == 0 ? WM_DESTROY
                                 : std::strcmp(argv[i], "timer") == 0 ? WM_TIMER
                                                                      : WM_CLOSE;
            PostMessageA(window, message, message == WM_TIMER ? 5 : 0, 0);
        }
        return 0;
    }
    std::fprintf(stderr, "usage: test_query foreground | at X Y | active-at X Y | child HWND | post HWND destroy|timer|close...\n");
    return 2;
}
