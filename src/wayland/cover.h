// The ways vermix-wayland covers an output with a surface of its own, each
// in a file of its own behind this interface, one chosen when the host
// opens:
// - an overlay layer-shell surface (zwlr_layer_shell_v1: sway and the other
//   wlroots compositors, KWin), above every window and panel, which asks
//   for the keyboard itself;
// - a fullscreen window (xdg_toplevel) on the output, where there is no
//   layer shell (GNOME's Mutter, weston) or -window-mode asks for it; the
//   compositor gives it the keyboard when it focuses it.
// The host keeps the surface, its buffers and its input; a cover only gives
// the surface its role and passes on the size the compositor wants.
#pragma once

#include <cstdint>
#include <memory>

struct wl_output;
struct wl_registry;
struct wl_surface;

namespace vermix::wayland {

// What a cover tells the host about its output's surface.
struct CoverEvents {
    virtual ~CoverEvents() = default;
    // The compositor gave the surface a size (in logical pixels; 0 when it
    // leaves the size to the client) and the surface may now be drawn.
    virtual void Configured(int width, int height) = 0;
    // The compositor took the surface's role away (its output went).
    virtual void Closed() = 0;
};

// One output's cover: the role object of its surface. Destroying it takes
// the role away; the surface is the host's.
struct Cover {
    virtual ~Cover() = default;
    // After another cover went: asks for the keyboard again, where a cover
    // can (a compositor may leave the keyboard with the surface that went).
    virtual void AskKeyboard() {}
};

// A kind of cover, from the compositor's global for it.
struct CoverShell {
    virtual ~CoverShell() = default;
    // Gives `surface` the role of a cover of `output` and commits it; the
    // events go to `events` until the cover is destroyed.
    virtual std::unique_ptr<Cover> Make(wl_surface* surface, wl_output* output, CoverEvents& events) = 0;
};

// The layer shell (zwlr_layer_shell_v1), bound from the registry.
std::unique_ptr<CoverShell> BindLayerShell(wl_registry* registry, std::uint32_t name, std::uint32_t version);

// The window shell (xdg_wm_base), bound from the registry; it answers the
// compositor's pings, so that no window is ever taken as hung.
std::unique_ptr<CoverShell> BindWindowShell(wl_registry* registry, std::uint32_t name, std::uint32_t version);

}  // namespace vermix::wayland
