// A pointer for the tests, through the compositor's virtual pointer
// protocol: moves and clicks as a mouse would, in the order given on the
// command line, then those read from stdin, one a line, until its end (so
// that one pointer stays plugged in for a whole test, as a mouse does).
//   virtual_pointer COMMAND...
//     to X Y W H   move to (X, Y) of a W x H layout
//     by DX DY     move by (DX, DY)
//     click        press and release the left button
//     wait MS      pause
// Exits 1 when the compositor has no virtual pointer.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

#include <wayland-client.h>

#include "wlr-virtual-pointer-client.h"

namespace {

wl_seat* g_seat = nullptr;
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat) {
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

std::uint32_t Now() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

namespace {

bool Run(wl_display* display, zwlr_virtual_pointer_v1* pointer, const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& command = words[i];
        auto next = [&] { return i + 1 < words.size() ? std::atoi(words[++i].c_str()) : 0; };
        if (command == "to") {
            const int x = next(), y = next(), w = next(), h = next();
            zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), static_cast<std::uint32_t>(x),
                                                    static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(w),
                                                    static_cast<std::uint32_t>(h));
        } else if (command == "by") {
            const int dx = next(), dy = next();
            zwlr_virtual_pointer_v1_motion(pointer, Now(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
        } else if (command == "click") {
            zwlr_virtual_pointer_v1_button(pointer, Now(), 0x110, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, Now(), 0x110, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "wait") {
            std::this_thread::sleep_for(std::chrono::milliseconds(next()));
            continue;
        } else {
            std::fprintf(stderr, "virtual_pointer: unknown command %s\n", command.c_str());
            return false;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager || !g_seat) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no virtual pointer\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(display);
    // The commands of the command line, else those of each line of stdin.
    std::vector<std::string> words(argv + 1, argv + argc);
    bool more = true;
    while (more) {
        if (argc == 1) {
            std::string line;
            if (!std::getline(std::cin, line)) break;
            std::istringstream split(line);
            words.clear();
            for (std::string word; split >> word;) words.push_back(word);
        } else {
            more = false;
        }
        if (!Run(display, pointer, words)) return 2;
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
