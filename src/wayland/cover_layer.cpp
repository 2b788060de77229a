// The cover of compositors with the wlroots layer shell: an overlay layer
// surface anchored to every edge of its output, over every window and
// panel, that takes the keyboard.
#include <algorithm>
#include <climits>

#include <wayland-client.h>

#include "cover.h"
// The layer shell's C header names a parameter "namespace", a C++ keyword.
#define namespace layer_namespace
#include "wlr-layer-shell-client.h"
#undef namespace

namespace vermix::wayland {
namespace {

// 1 is "exclusive" from version 4 on, and "take the keyboard" before it.
constexpr std::uint32_t kTakeKeyboard = 1;

// Holds the layer-surface role object of one output's cover. The wl_surface and the events are the
// host's and are only borrowed here, so the cover never destroys or frees them.
struct LayerCover final : Cover {
    zwlr_layer_surface_v1* layer = nullptr;
    wl_surface* surface = nullptr;
    CoverEvents* events = nullptr;

    // Only the role object is destroyed here. The wl_surface stays with the host, which can give
    // it a new role or destroy it itself.
    ~LayerCover() override { zwlr_layer_surface_v1_destroy(layer); }
    void AskKeyboard() override {
        // Layer-surface state is double-buffered. The interactivity set again here only takes
        // effect with the commit that follows.
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer, kTakeKeyboard);
        wl_surface_commit(surface);
    }
};

void OnConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                 std::uint32_t height) {
    // The configure is acknowledged before the host hears of it, so the host's next commit already
    // answers this serial.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    // The protocol sends unsigned sizes and the host takes ints, so each size is clamped first: 0
    // stays 0 (the client chooses), and 4294967295 becomes INT_MAX rather than wrapping to -1.
    static_cast<LayerCover*>(data)->events->Configured(static_cast<int>(std::min<std::uint32_t>(width, INT_MAX)),
                                                       static_cast<int>(std::min<std::uint32_t>(height, INT_MAX)));
}

void OnClosed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerCover*>(data)->events->Closed(); }

// The callbacks follow the protocol's event order: configure, then closed.
const zwlr_layer_surface_v1_listener kLayerListener = {OnConfigure, OnClosed};

struct LayerShell final : CoverShell {
    zwlr_layer_shell_v1* shell = nullptr;
    std::uint32_t version = 0;

    ~LayerShell() override {
        // Shells bound below the version that has the destroy request cannot send it, so only the
        // client's proxy is freed.
        if (version >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION) {
            zwlr_layer_shell_v1_destroy(shell);
        } else {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
        }
    }

    std::unique_ptr<Cover> Make(wl_surface* surface, wl_output* output, CoverEvents& events) override {
        auto cover = std::make_unique<LayerCover>();
        cover->surface = surface;
        cover->events = &events;
        cover->layer =
            zwlr_layer_shell_v1_get_layer_surface(shell, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "vermix");
        // A size of 0 on both axes, together with anchors on all four edges, has the compositor
        // stretch the surface over the whole output.
        zwlr_layer_surface_v1_set_size(cover->layer, 0, 0);
        zwlr_layer_surface_v1_set_anchor(cover->layer,
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // An exclusive zone of -1 keeps the surface from being moved aside by panels' exclusive
        // zones, so it covers them too.
        zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(cover->layer, kTakeKeyboard);
        // The listener is added before the first commit, so the configure that answers that commit
        // reaches this cover.
        zwlr_layer_surface_v1_add_listener(cover->layer, &kLayerListener, cover.get());
        wl_surface_commit(surface);
        return cover;
    }
};

}  // namespace

std::unique_ptr<CoverShell> BindLayerShell(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
    auto shell = std::make_unique<LayerShell>();
    // The bound version is capped at 4, the highest this code speaks. The destructor's choice and
    // the meaning of kTakeKeyboard both follow the capped value.
    shell->version = std::min(version, 4u);
    shell->shell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, shell->version));
    return shell;
}

}  // namespace vermix::wayland
