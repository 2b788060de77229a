// An application that keeps the session from idleness through Wayland, as
// a video player does: a window with an idle inhibitor on its surface
// (zwp_idle_inhibit_manager_v1), which the compositor heeds while the
// window is visible. Prints "ready" once the window is up with its
// inhibitor, then reads commands on stdin, one a line, each answered
// "done COMMAND" on stdout, until its end:
//   release   lets the inhibitor go (the window stays)
// Exits 1 when the compositor has no window shell or no idle inhibition.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <wayland-client.h>

#include "idle-inhibit-client.h"
#include "xdg-shell-client.h"

namespace {

wl_compositor* g_compositor = nullptr;
wl_shm* g_shm = nullptr;
xdg_wm_base* g_shell = nullptr;
zwp_idle_inhibit_manager_v1* g_inhibits = nullptr;
int g_width = 0, g_height = 0;
bool g_configured = false;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        g_compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        g_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        g_shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    } else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
        g_inhibits = static_cast<zwp_idle_inhibit_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {OnGlobal, OnGlobalRemove};

void OnPing(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShell = {OnPing};

void OnSurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    g_configured = true;
}
const xdg_surface_listener kSurface = {OnSurfaceConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    if (width > 0 && height > 0) g_width = width, g_height = height;
}
void OnToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
xdg_toplevel_listener ToplevelListener() {
    xdg_toplevel_listener l{};
    l.configure = OnToplevelConfigure;
    l.close = OnToplevelClose;
    return l;
}
const xdg_toplevel_listener kToplevel = ToplevelListener();

// A grey buffer of the window's size.
wl_buffer* GreyBuffer(int width, int height) {
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * height;
    const int fd = memfd_create("idle-inhibitor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return nullptr;
    std::memset(pixels, 0x80, size);
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "idle_inhibitor: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_compositor || !g_shm || !g_shell || !g_inhibits) {
        std::fprintf(stderr, "idle_inhibitor: the compositor has no window shell or no idle inhibition\n");
        return 1;
    }
    xdg_wm_base_add_listener(g_shell, &kShell, nullptr);
    wl_surface* surface = wl_compositor_create_surface(g_compositor);
    xdg_surface* window = xdg_wm_base_get_xdg_surface(g_shell, surface);
    xdg_surface_add_listener(window, &kSurface, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(window);
    xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
    xdg_toplevel_set_app_id(toplevel, "vermix-test-idle-inhibitor");
    wl_surface_commit(surface);
    while (!g_configured)
        if (wl_display_dispatch(display) < 0) return 1;
    wl_buffer* buffer = GreyBuffer(g_width > 0 ? g_width : 200, g_height > 0 ? g_height : 150);
    if (!buffer) return 1;
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_commit(surface);
    zwp_idle_inhibitor_v1* inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibits, surface);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    // Answers the compositor (its pings) while waiting for commands.
    std::string line;
    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & POLLIN) {
            if (wl_display_dispatch(display) < 0) return 1;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            if (!std::getline(std::cin, line)) break;
            if (line == "release" && inhibitor) {
                zwp_idle_inhibitor_v1_destroy(inhibitor);
                inhibitor = nullptr;
                wl_display_roundtrip(display);
            }
            std::printf("done %s\n", line.c_str());
            std::fflush(stdout);
        }
    }
    wl_display_disconnect(display);
    return 0;
}
