// Where vermix-wayland takes the picture each output showed before it is
// covered, each source in a file of its own behind this interface, one
// chosen when the host opens:
// - screencopy (zwlr_screencopy_manager_v1: the wlroots compositors), the
//   output's own pixels;
// - KWin's screenshot (org.kde.KWin.ScreenShot2 over D-Bus), which KWin
//   grants to the program through its installed desktop file;
// - GNOME's wallpaper (GSettings org.gnome.desktop.background), placed as
//   GNOME places it, since Mutter copies the screen for no program without
//   asking the user;
// - none: black.
// The last two need GLib; a build without it has only the first and black.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "background.h"

struct wl_output;
struct wl_registry;
struct wl_shm;

namespace vermix::wayland {

// An output as a picture source sees it.
struct OutputShape {
    int id = 0;
    wl_output* output = nullptr;
    std::string name;             // the compositor's name for it ("DP-1"), or its global's number
    int width = 0, height = 0;    // in screen pixels, the way the user sees it
    int transform = 0;            // wl_output_transform
    int left = 0, top = 0;        // its place in the layout, logical pixels
    int scale = 1;
    // The layout's extent (every output known, logical pixels from 0, 0).
    int layoutWidth = 0, layoutHeight = 0;
};

// Called once per Take with the output's picture, upright and of the
// output's size in screen pixels, or empty (black).
using PictureDone = std::function<void(linux_saver::Picture)>;

struct PictureSource {
    virtual ~PictureSource() = default;
    // Takes an output's picture; `done` may be called before Take returns.
    // A picture that cannot be had is said in one line on stderr, naming
    // the output, and comes empty.
    virtual void Take(const OutputShape& output, PictureDone done) = 0;
    // The output went: a picture still being taken is dropped, `done` is
    // not called.
    virtual void Forget(int id) = 0;
};

// Screencopy, bound from the registry.
std::unique_ptr<PictureSource> BindScreencopy(wl_registry* registry, std::uint32_t name, std::uint32_t version,
                                              wl_shm* shm);

// KWin's screenshot over the session bus; null when KWin is not on it or
// the build has no GLib, with `why` saying so.
std::unique_ptr<PictureSource> OpenKWinScreenshot(std::string& why);

// GNOME's wallpaper from GSettings, read once; null when there is none to
// read (no GLib, no GNOME settings), with `why` saying so. `notice` says
// that the wallpaper stands in for the screen, and which one.
std::unique_ptr<PictureSource> OpenGnomeWallpaper(std::string& why, std::string& notice);

}  // namespace vermix::wayland
