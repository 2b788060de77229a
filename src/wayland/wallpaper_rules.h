// How GNOME shows its wallpaper on an output, apart from GNOME and from any
// picture decoder so that every rule is tested natively: the picture-options
// placements (where the image lies and how it is scaled), the colour or
// shading under and around it, and the image's alpha over that colour.
// vermix-wayland takes this picture for an output of GNOME's, whose screen
// it may not copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "background.h"
#include "core/colour.h"

namespace vermix::wayland {

// GSettings org.gnome.desktop.background picture-options.
enum class Placement { None, Wallpaper, Centered, Scaled, Stretched, Zoom, Spanned };
// color-shading-type: one colour, or primary to secondary downwards or
// rightwards.
enum class Shading { Solid, Vertical, Horizontal };

std::optional<Placement> PlacementNamed(std::string_view nick);
std::optional<Shading> ShadingNamed(std::string_view nick);
// "#rgb", "#rrggbb" or "#rrrrggggbbbb", as the colour keys hold them.
std::optional<Colour> ParseHexColour(std::string_view text);

struct WallpaperLook {
    Placement placement = Placement::Zoom;
    Shading shading = Shading::Solid;
    Colour primary = Rgb(0, 0, 0), secondary = Rgb(0, 0, 0);
};

// A decoded image: 0xAARRGGBB words (alpha 255 where it has none), row
// after row.
struct WallpaperImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// An area in an output's pixels.
struct PixelArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where one copy of an image of imageWidth x imageHeight lies on a monitor
// at `monitor` (its place and size) of a screen of screenWidth x
// screenHeight, in the monitor's own pixels, as GNOME places it: stretched
// to the monitor; centered at its own size; scaled to fit inside, or
// zoomed to fill, keeping its shape, centered; spanned over the whole
// screen; tiled (Wallpaper: this is the tile centred on the screen, the
// others repeat it). Nothing for None.
std::optional<PixelArea> ImageArea(Placement placement, int imageWidth, int imageHeight, const PixelArea& monitor,
                                   int screenWidth, int screenHeight);

// The monitor's picture: the colour or shading, the image placed over it
// (bilinear where it is enlarged or kept, the average of the pixels it
// covers where it is shrunk), its alpha over the colour. An empty image
// shows the colour only.
linux_saver::Picture PlaceWallpaper(const WallpaperImage& image, const WallpaperLook& look, const PixelArea& monitor,
                                    int screenWidth, int screenHeight);

// A fade between two placed pictures of one size: `to` over `from` with the
// opacity `progress` (0 to 1).
linux_saver::Picture Fade(const linux_saver::Picture& from, const linux_saver::Picture& to, double progress);

}  // namespace vermix::wayland
