/*
 * Paints an output's wallpaper picture in memory. The placement, shading and hex colour settings
 * are parsed from their text forms, ImageArea finds where one copy of the image lies on the
 * monitor, and PlaceWallpaper paints the shading under every pixel before blending the image over
 * it by its alpha. Resampling is separable: tap lists are built once per column and once per row,
 * and each pixel sums the products of its row and column taps.
 */
#include "wallpaper_rules.h"

#include <algorithm>
#include <cmath>

namespace vermix::wayland {
namespace {

// One output pixel's share of the source pixels along one axis.
struct Tap {
    int index;
    // The taps of one output pixel add up to 1: 1-f plus f when enlarging, and overlaps totalling
    // step, divided by step, when shrinking.
    double weight;
};

// The source pixels each of `count` output pixels takes, along one axis, for
// an image of `size` pixels spread over `span` output pixels from `start`
// on: two neighbours weighted by distance where the image is kept or
// enlarged (as a texture's linear filtering does), the average of those it
// covers where it is shrunk. Outside the image the edge pixel is repeated.
std::vector<std::vector<Tap>> AxisTaps(int count, int start, int span, int size) {
    // One list per output pixel; span must be positive, which PlaceWallpaper ensures by returning
    // before this for an empty area.
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(count));
    const double step = static_cast<double>(size) / span;  // source pixels per output pixel
    for (int i = 0; i < count; ++i) {
        auto& t = taps[static_cast<std::size_t>(i)];
        if (step <= 1.0) {
            // Output pixel centres map onto source pixel centres: size 2 over span 4 from 0 gives
            // step 0.5, so i=1 lands at 0.25 (source 0 at 0.75, source 1 at 0.25), and i=0 lands
            // at -0.25, where both taps clamp to source 0.
            const double at = (i + 0.5 - start) * step - 0.5;
            const double floor = std::floor(at);
            const double f = at - floor;
            const int i0 = std::clamp(static_cast<int>(floor), 0, size - 1);
            const int i1 = std::clamp(static_cast<int>(floor) + 1, 0, size - 1);
            t.push_back({i0, 1.0 - f});
            // A zero fraction is an exact hit with one tap of weight 1, as every pixel is when
            // step is exactly 1.
            if (f > 0) t.push_back({i1, f});
        } else {
            // The output pixel covers the source interval from `from` to `to`: size 3 over span 2
            // gives step 1.5, so i=1 covers 1.5 to 3, taking source 1 at 0.5/1.5 and source 2 at
            // 1/1.5.
            const double from = (i - start) * step, to = from + step;
            for (int s = static_cast<int>(std::floor(from)); s < static_cast<int>(std::ceil(to)); ++s) {
                const double overlap = std::min<double>(s + 1, to) - std::max<double>(s, from);
                if (overlap > 0) t.push_back({std::clamp(s, 0, size - 1), overlap / step});
            }
        }
    }
    return taps;
}

// Rounds to nearest and clamps, so 255.6 gives 255 and -0.4 gives 0.
std::uint8_t Channel(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// A linear blend per channel: t 0 gives a, t 1 gives b, and t 0.5 between 0 and 255 gives 128, as
// 127.5 rounds away from zero.
Colour Mix(Colour a, Colour b, double t) {
    return Rgb(Channel(RedOf(a) + (RedOf(b) - RedOf(a)) * t), Channel(GreenOf(a) + (GreenOf(b) - GreenOf(a)) * t),
               Channel(BlueOf(a) + (BlueOf(b) - BlueOf(a)) * t));
}

// Two colours stretched over the monitor as a two-pixel texture is: the
// first up to a quarter of the way, the second from three quarters on.
double ShadeAt(int i, int size) { return std::clamp(((i + 0.5) / size) * 2.0 - 0.5, 0.0, 1.0); }

// With a height of 100, row 24 stays primary, row 50 is 0.51 of the way to secondary, and row 75
// is secondary.
Colour ColourAt(const WallpaperLook& look, int x, int y, int width, int height) {
    switch (look.shading) {
        case Shading::Vertical: return Mix(look.primary, look.secondary, ShadeAt(y, height));
        case Shading::Horizontal: return Mix(look.primary, look.secondary, ShadeAt(x, width));
        case Shading::Solid: break;
    }
    return look.primary;
}

// A remainder that is never negative, for pixels left of or above the tile's origin: Mod(-3, 5) is
// 2, where -3 % 5 is -3.
int Mod(int a, int n) { return ((a % n) + n) % n; }

}  // namespace

std::optional<Placement> PlacementNamed(std::string_view nick) {
    constexpr std::pair<std::string_view, Placement> kNames[] = {
        {"none", Placement::None},       {"wallpaper", Placement::Wallpaper}, {"centered", Placement::Centered},
        {"scaled", Placement::Scaled},   {"stretched", Placement::Stretched}, {"zoom", Placement::Zoom},
        {"spanned", Placement::Spanned},
    };
    for (const auto& [name, placement] : kNames)
        if (name == nick) return placement;
    return std::nullopt;
}

std::optional<Shading> ShadingNamed(std::string_view nick) {
    if (nick == "solid") return Shading::Solid;
    if (nick == "vertical") return Shading::Vertical;
    if (nick == "horizontal") return Shading::Horizontal;
    return std::nullopt;
}

// Rejects text without a leading '#', with another digit count, or with a digit that is not
// hexadecimal.
std::optional<Colour> ParseHexColour(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') return std::nullopt;
    const std::string_view digits = text.substr(1);
    if (digits.size() != 3 && digits.size() != 6 && digits.size() != 12) return std::nullopt;
    // One, two or four digits per channel, read as one hexadecimal number: a single 'a' becomes 10
    // × 17 = 170, and "1234" keeps its high byte 0x12.
    const std::size_t per = digits.size() / 3;
    std::uint8_t channels[3] = {};
    for (std::size_t c = 0; c < 3; ++c) {
        unsigned long value = 0;
        for (std::size_t i = 0; i < per; ++i) {
            const char d = digits[c * per + i];
            int v = 0;
            if (d >= '0' && d <= '9') v = d - '0';
            else if (d >= 'a' && d <= 'f') v = d - 'a' + 10;
            else if (d >= 'A' && d <= 'F') v = d - 'A' + 10;
            else return std::nullopt;
            value = value * 16 + static_cast<unsigned long>(v);
        }
        // The channel's top eight bits; one digit stands for itself twice.
        if (per == 1) value *= 17;
        if (per == 4) value >>= 8;
        channels[c] = static_cast<std::uint8_t>(value);
    }
    return Rgb(channels[0], channels[1], channels[2]);
}

std::optional<PixelArea> ImageArea(Placement placement, int imageWidth, int imageHeight, const PixelArea& monitor,
                                   int screenWidth, int screenHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || monitor.width <= 0 || monitor.height <= 0) return std::nullopt;
    switch (placement) {
        case Placement::None: return std::nullopt;
        case Placement::Stretched: return PixelArea{0, 0, monitor.width, monitor.height};
        case Placement::Centered:
            // Each size is halved separately: a 1000-wide image on a 1920-wide monitor starts at
            // 960 - 500 = 460.
            return PixelArea{monitor.width / 2 - imageWidth / 2, monitor.height / 2 - imageHeight / 2, imageWidth,
                             imageHeight};
        // With a screen 3840 wide, an image 1000 wide and the monitor at x 1920, the tile starts
        // at 1420 on the screen, so at -500 here.
        case Placement::Wallpaper:
            // One tile centred on the whole screen; the rest repeat it.
            return PixelArea{static_cast<int>((screenWidth - imageWidth) / 2.0) - monitor.x,
                             static_cast<int>((screenHeight - imageHeight) / 2.0) - monitor.y, imageWidth,
                             imageHeight};
        // Each monitor shows its own slice of one image scaled to the whole screen, shifted by its
        // place on it.
        case Placement::Spanned: return PixelArea{-monitor.x, -monitor.y, screenWidth, screenHeight};
        case Placement::Scaled:
        case Placement::Zoom: {
            // On 1920x1080 with a 1000x1000 image, xScale is 1.92 and yScale 1.08: Scaled takes
            // the smaller, giving {420, 0, 1080, 1080}; Zoom takes the larger, giving {0, -420,
            // 1920, 1920}.
            const double xScale = static_cast<double>(monitor.width) / imageWidth;
            const double yScale = static_cast<double>(monitor.height) / imageHeight;
            // Scaled fits the image inside, Zoom fills the monitor with it.
            if ((placement == Placement::Scaled) == (xScale < yScale)) {
                const int height = static_cast<int>(imageHeight * xScale);
                return PixelArea{0, monitor.height / 2 - height / 2, monitor.width, height};
            }
            const int width = static_cast<int>(imageWidth * yScale);
            return PixelArea{monitor.width / 2 - width / 2, 0, width, monitor.height};
        }
    }
    return std::nullopt;
}

linux_saver::Picture PlaceWallpaper(const WallpaperImage& image, const WallpaperLook& look, const PixelArea& monitor,
                                    int screenWidth, int screenHeight) {
    linux_saver::Picture picture;
    if (monitor.width <= 0 || monitor.height <= 0) return picture;
    picture.width = monitor.width;
    picture.height = monitor.height;
    picture.pixels.resize(static_cast<std::size_t>(monitor.width) * monitor.height);
    for (int y = 0; y < monitor.height; ++y)
        for (int x = 0; x < monitor.width; ++x)
            picture.pixels[static_cast<std::size_t>(y) * monitor.width + x] =
                ColourAt(look, x, y, monitor.width, monitor.height);

    // An image whose pixel list is shorter than width × height counts as absent, so the colour
    // alone shows.
    const bool hasImage = image.width > 0 && image.height > 0 &&
                          image.argb.size() >= static_cast<std::size_t>(image.width) * image.height;
    const auto area =
        hasImage ? ImageArea(look.placement, image.width, image.height, monitor, screenWidth, screenHeight)
                 : std::nullopt;
    if (!area || area->width <= 0 || area->height <= 0) return picture;
    // Only these two show the colour around the image; the others cover
    // the whole monitor, repeating the tile or the edge pixels.
    const bool bounded = look.placement == Placement::Centered || look.placement == Placement::Scaled;
    const bool tiled = look.placement == Placement::Wallpaper;

    // Tiling copies pixels one to one and needs no taps; the other placements build each column's
    // and each row's taps once, not per pixel.
    std::vector<std::vector<Tap>> columns, rows;
    if (!tiled) {
        columns = AxisTaps(monitor.width, area->x, area->width, image.width);
        rows = AxisTaps(monitor.height, area->y, area->height, image.height);
    }
    for (int y = 0; y < monitor.height; ++y) {
        if (bounded && (y < area->y || y >= area->y + area->height)) continue;
        for (int x = 0; x < monitor.width; ++x) {
            if (bounded && (x < area->x || x >= area->x + area->width)) continue;
            double r = 0, g = 0, b = 0, a = 0;  // premultiplied
            const auto add = [&](int sx, int sy, double weight) {
                const std::uint32_t p = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
                // Each source pixel adds its colour times its alpha and tap weight, and adds its
                // weighted alpha to a.
                const double alpha = ((p >> 24) & 0xFF) / 255.0 * weight;
                r += ((p >> 16) & 0xFF) * alpha;
                g += ((p >> 8) & 0xFF) * alpha;
                b += (p & 0xFF) * alpha;
                a += alpha;
            };
            if (tiled) {
                // The tile pixel at this pixel's offset from the tile's origin, wrapped by Mod,
                // unfiltered.
                add(Mod(x - area->x, image.width), Mod(y - area->y, image.height), 1.0);
            } else {
                for (const Tap& row : rows[static_cast<std::size_t>(y)])
                    for (const Tap& column : columns[static_cast<std::size_t>(x)])
                        add(column.index, row.index, row.weight * column.weight);
            }
            Colour& out = picture.pixels[static_cast<std::size_t>(y) * monitor.width + x];
            // Source-over: the summed coverage, clamped to 0..1, decides how much shading stays;
            // white at alpha 128 over black gives about 128 per channel.
            const double under = 1.0 - std::clamp(a, 0.0, 1.0);
            out = Rgb(Channel(r + RedOf(out) * under), Channel(g + GreenOf(out) * under),
                      Channel(b + BlueOf(out) * under));
        }
    }
    return picture;
}

linux_saver::Picture Fade(const linux_saver::Picture& from, const linux_saver::Picture& to, double progress) {
    // Pictures of different sizes are not blended: `from` comes back unchanged.
    if (from.width != to.width || from.height != to.height || from.pixels.size() != to.pixels.size()) return from;
    const double t = std::clamp(progress, 0.0, 1.0);
    linux_saver::Picture faded = from;
    for (std::size_t i = 0; i < faded.pixels.size(); ++i) faded.pixels[i] = Mix(from.pixels[i], to.pixels[i], t);
    return faded;
}

}  // namespace vermix::wayland
