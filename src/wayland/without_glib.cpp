// What needs GLib (KWin's screenshot, Mutter's idle monitor and the
// desktop's idle inhibitors over D-Bus, GNOME's wallpaper from GSettings)
// in a build without it: none, and why.
#include "idle_source.h"
#include "picture_source.h"

namespace vermix::wayland {

std::unique_ptr<PictureSource> OpenKWinScreenshot(std::string& why) {
    why = "this vermix-wayland was built without GLib, which KWin's screenshot needs";
    return nullptr;
}

std::unique_ptr<PictureSource> OpenGnomeWallpaper(std::string& why, std::string&) {
    why = "this vermix-wayland was built without GLib, which reading GNOME's wallpaper needs";
    return nullptr;
}

std::unique_ptr<IdleSource> OpenMutterIdle(std::uint32_t, IdleEvents&, std::string& why) {
    why = "this vermix-wayland was built without GLib, which GNOME's idle time needs";
    return nullptr;
}

std::unique_ptr<Inhibitors> WatchInhibitors() { return nullptr; }

}  // namespace vermix::wayland
