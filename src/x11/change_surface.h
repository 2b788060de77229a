// A pixel surface over a client-side image that remembers which pixels a
// tick changed, so that a front end sends the display only the small areas
// that differ instead of whole frames. No window-system header: the image is
// plain 32-bit pixels in the display's channel layout.
#pragma once

#include <cstdint>
#include <vector>

#include "core/surface.h"

namespace vermix::x11 {

// Where red, green and blue sit in a 32-bit pixel (a true-colour visual's
// masks, each a run of 1 to 16 bits).
struct PixelFormat {
    std::uint32_t redMask = 0x00FF0000u;
    std::uint32_t greenMask = 0x0000FF00u;
    std::uint32_t blueMask = 0x000000FFu;
};

struct ChannelLayout {
    int shift = 0;
    int bits = 8;
};

// Converts between Windows colour values and pixels of one format.
struct PixelPacker {
    explicit PixelPacker(const PixelFormat& format);
    std::uint32_t Pack(Colour colour) const;
    Colour Unpack(std::uint32_t pixel) const;
    ChannelLayout red, green, blue;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A width x height image whose row y starts at pixels + y * stride.
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int width = 0;
    int height = 0;
};

// Changed pixels are grouped by tiles of this size; one tile's changes go out
// as the smallest rectangle that holds them.
constexpr int kTileSize = 32;

class ChangeTrackingSurface final : public PixelSurface {
public:
    // `background` holds width x height colour values, row after row.
    ChangeTrackingSurface(PixelBuffer image, const PixelFormat& format, std::vector<Colour> background);

    void WritePixel(int x, int y, Colour colour) override;
    Colour ReadBackground(int x, int y) override;

    // Paints the clean background over the whole image (the first paint;
    // the caller presents it whole once) and forgets earlier changes.
    void ShowBackground();

    // The areas changed since the last call, one rectangle per tile that
    // holds a changed pixel, in the order the tiles first changed; then
    // starts recording afresh.
    // A write of the colour a pixel already has is no change.
    std::vector<Rect> TakeChanges();

    int Width() const { return image_.width; }
    int Height() const { return image_.height; }

    // The changed pixels of one tile, in its own coordinates; maxX < 0 when clean.
    struct TileBox {
        std::int16_t minX, minY, maxX, maxY;
    };

private:

    PixelBuffer image_;
    PixelPacker packer_;
    std::vector<Colour> background_;
    int tilesAcross_;
    std::vector<TileBox> tiles_;
    std::vector<int> dirtyTiles_;
};

}  // namespace vermix::x11
