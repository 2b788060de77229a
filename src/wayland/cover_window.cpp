// The cover of compositors without the layer shell (GNOME's Mutter, weston
// and others), and of any with -window-mode: a fullscreen window on its
// output, without decorations. The compositor decides its size and gives
// it the keyboard when it focuses it.
#include <algorithm>
#include <climits>

#include <wayland-client.h>

#include "cover.h"
#include "wayland_glue.h"
#include "xdg-shell-client.h"

namespace vermix::wayland {
namespace {

struct WindowCover final : Cover {
    xdg_surface* window = nullptr;
    xdg_toplevel* toplevel = nullptr;
    CoverEvents* events = nullptr;
    int width = 0, height = 0;  // from the last toplevel configure

    ~WindowCover() override {
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(window);
    }
};

void OnToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    auto& cover = *static_cast<WindowCover*>(data);
    cover.width = std::max(0, width);
    cover.height = std::max(0, height);
}

// The compositor asks to close the window (a window menu, a shortcut): the
// same as the output going, for this cover.
void OnToplevelClose(void* data, xdg_toplevel*) { static_cast<WindowCover*>(data)->events->Closed(); }

xdg_toplevel_listener MakeToplevelListener() {
    xdg_toplevel_listener l{};
    l.configure = OnToplevelConfigure;
    l.close = OnToplevelClose;
    l.configure_bounds = Ignore<decltype(l.configure_bounds)>::Call;
    l.wm_capabilities = Ignore<decltype(l.wm_capabilities)>::Call;
    return l;
}
const xdg_toplevel_listener kToplevelListener = MakeToplevelListener();

// The configure sequence ends here: its sizes hold from now on.
void OnSurfaceConfigure(void* data, xdg_surface* window, std::uint32_t serial) {
    auto& cover = *static_cast<WindowCover*>(data);
    xdg_surface_ack_configure(window, serial);
    cover.events->Configured(cover.width, cover.height);
}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kBaseListener = {OnPing};

struct WindowShell final : CoverShell {
    xdg_wm_base* base = nullptr;

    ~WindowShell() override { xdg_wm_base_destroy(base); }

    std::unique_ptr<Cover> Make(wl_surface* surface, wl_output* output, CoverEvents& events) override {
        auto cover = std::make_unique<WindowCover>();
        cover->events = &events;
        cover->window = xdg_wm_base_get_xdg_surface(base, surface);
        xdg_surface_add_listener(cover->window, &kSurfaceListener, cover.get());
        cover->toplevel = xdg_surface_get_toplevel(cover->window);
        xdg_toplevel_add_listener(cover->toplevel, &kToplevelListener, cover.get());
        xdg_toplevel_set_title(cover->toplevel, "vermix-wayland");
        xdg_toplevel_set_app_id(cover->toplevel, "vermix-wayland");
        // Without a decoration protocol bound the compositor draws none:
        // xdg-shell windows are decorated by their clients.
        xdg_toplevel_set_fullscreen(cover->toplevel, output);
        wl_surface_commit(surface);
        return cover;
    }
};

}  // namespace

std::unique_ptr<CoverShell> BindWindowShell(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
    auto shell = std::make_unique<WindowShell>();
    shell->base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min(version, 4u)));
    xdg_wm_base_add_listener(shell->base, &kBaseListener, nullptr);
    return shell;
}

}  // namespace vermix::wayland
