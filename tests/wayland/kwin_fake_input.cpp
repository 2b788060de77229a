// Input for the tests under KWin, through its fake input protocol
// (org_kde_kwin_fake_input, which KWin offers to every client only with
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1): keys and pointer moves as a
// keyboard and a mouse would send them, one command a line on stdin until
// its end, each acknowledged with "done COMMAND" on stdout.
//   key             press and release the space bar
//   to X Y          move the pointer to (X, Y) of the layout
//   click           press and release the left button
// Exits 1 when the compositor has no fake input.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <wayland-client.h>

#include "kde-fake-input-client.h"

namespace {

constexpr std::uint32_t kSpace = 57;  // evdev KEY_SPACE
constexpr std::uint32_t kLeftButton = 0x110;

org_kde_kwin_fake_input* g_input = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        g_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_fake_input: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, nullptr);
    wl_display_roundtrip(display);
    if (!g_input) {
        std::fprintf(stderr, "kwin_fake_input: the compositor has no fake input 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(g_input, "vermix tests", "input for the tests");
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "key") {
            org_kde_kwin_fake_input_keyboard_key(g_input, kSpace, WL_KEYBOARD_KEY_STATE_PRESSED);
            org_kde_kwin_fake_input_keyboard_key(g_input, kSpace, WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (command == "to") {
            double x = 0, y = 0;
            words >> x >> y;
            org_kde_kwin_fake_input_pointer_motion_absolute(g_input, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (command == "click") {
            org_kde_kwin_fake_input_button(g_input, kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
            org_kde_kwin_fake_input_button(g_input, kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (!command.empty()) {
            std::printf("failed %s: unknown command\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        wl_display_roundtrip(display);
        std::printf("done %s\n", line.c_str());
        std::fflush(stdout);
    }
    org_kde_kwin_fake_input_destroy(g_input);
    wl_display_disconnect(display);
    return 0;
}
