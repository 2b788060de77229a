/*
 * Converts between colour values and display pixels for any true-colour channel layout. For each
 * 32-pixel tile it records the bounding box of the pixels that WritePixel actually changed. The
 * first change in a clean tile appends that tile's index to dirtyTiles_. TakeChanges walks only
 * those tiles, in the order they first changed, and resets them to kClean. ShowBackground repaints
 * the whole image and drops the record.
 */
#include "change_surface.h"

#include <bit>
#include <utility>

namespace vermix::x11 {
namespace {

// Takes the shift from the mask's lowest set bit and the width from the run of ones above it; for
// example, 0x0000F800 gives shift 11 and 5 bits. An empty mask gets 0 bits, and Pack and Unpack
// then skip that channel.
ChannelLayout LayoutOf(std::uint32_t mask) {
    ChannelLayout layout;
    if (mask == 0) {
        layout.bits = 0;
        return layout;
    }
    layout.shift = std::countr_zero(mask);
    layout.bits = std::countr_one(mask >> layout.shift);
    return layout;
}

// An 8-bit channel value scaled to `bits` bits, and back, rounding to nearest.
std::uint32_t Narrow(std::uint8_t value, const ChannelLayout& c) {
    if (c.bits == 8) return value;
    const std::uint32_t top = (1u << c.bits) - 1u;
    // Example with 5 bits: top is 31, and 200 becomes (200*31+127)/255 = 24.
    return (value * top + 127u) / 255u;
}

std::uint8_t Widen(std::uint32_t value, const ChannelLayout& c) {
    if (c.bits == 8) return static_cast<std::uint8_t>(value);
    const std::uint32_t top = (1u << c.bits) - 1u;
    // Widen(24) with 5 bits is (24*255+15)/31 = 197, so a round trip lands near, but not always
    // on, the original value.
    return static_cast<std::uint8_t>((value * 255u + top / 2u) / top);
}

// minX and minY start above any in-tile coordinate and maxX starts below zero, so a clean box is
// recognised by maxX < 0, and the first change replaces it whole.
constexpr ChangeTrackingSurface::TileBox kClean{kTileSize, kTileSize, -1, -1};

}  // namespace

PixelPacker::PixelPacker(const PixelFormat& format)
    : red(LayoutOf(format.redMask)), green(LayoutOf(format.greenMask)), blue(LayoutOf(format.blueMask)) {}

std::uint32_t PixelPacker::Pack(Colour colour) const {
    if (red.bits == 8 && green.bits == 8 && blue.bits == 8) {
        return (static_cast<std::uint32_t>(RedOf(colour)) << red.shift) |
               (static_cast<std::uint32_t>(GreenOf(colour)) << green.shift) |
               (static_cast<std::uint32_t>(BlueOf(colour)) << blue.shift);
    }
    std::uint32_t pixel = 0;
    if (red.bits) pixel |= Narrow(RedOf(colour), red) << red.shift;
    if (green.bits) pixel |= Narrow(GreenOf(colour), green) << green.shift;
    if (blue.bits) pixel |= Narrow(BlueOf(colour), blue) << blue.shift;
    return pixel;
}

Colour PixelPacker::Unpack(std::uint32_t pixel) const {
    auto channel = [pixel](const ChannelLayout& c) -> std::uint8_t {
        if (c.bits == 0) return 0;
        return Widen((pixel >> c.shift) & ((1u << c.bits) - 1u), c);
    };
    return Rgb(channel(red), channel(green), channel(blue));
}

ChangeTrackingSurface::ChangeTrackingSurface(PixelBuffer image, const PixelFormat& format,
                                             std::vector<Colour> background)
    : image_(image),
      packer_(format),
      background_(std::move(background)),
      tilesAcross_((image.width + kTileSize - 1) / kTileSize),
      tiles_(static_cast<std::size_t>(tilesAcross_) * ((image.height + kTileSize - 1) / kTileSize), kClean) {
    // Pads or trims the background to width x height, filling any added entries with black, so
    // that ReadBackground's index stays inside the vector.
    background_.resize(static_cast<std::size_t>(image_.width) * image_.height, Rgb(0, 0, 0));
}

void ChangeTrackingSurface::WritePixel(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    std::uint32_t& target = image_.pixels[static_cast<std::size_t>(y) * image_.stride + x];
    const std::uint32_t pixel = packer_.Pack(colour);
    if (target == pixel) return;
    target = pixel;

    // Example: x=70, y=40 on an image 100 pixels wide (tilesAcross_ is 4) is tile 1*4+2 = 6, at
    // local position 6,8.
    const int index = (y / kTileSize) * tilesAcross_ + x / kTileSize;
    TileBox& box = tiles_[index];
    const auto lx = static_cast<std::int16_t>(x % kTileSize);
    const auto ly = static_cast<std::int16_t>(y % kTileSize);
    if (box.maxX < 0) {
        dirtyTiles_.push_back(index);
        box = TileBox{lx, ly, lx, ly};
        return;
    }
    if (lx < box.minX) box.minX = lx;
    if (lx > box.maxX) box.maxX = lx;
    if (ly < box.minY) box.minY = ly;
    if (ly > box.maxY) box.maxY = ly;
}

Colour ChangeTrackingSurface::ReadBackground(int x, int y) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return kInvalidColour;
    return background_[static_cast<std::size_t>(y) * image_.width + x];
}

void ChangeTrackingSurface::ShowBackground() {
    for (int y = 0; y < image_.height; ++y) {
        std::uint32_t* row = image_.pixels + static_cast<std::size_t>(y) * image_.stride;
        const Colour* source = background_.data() + static_cast<std::size_t>(y) * image_.width;
        for (int x = 0; x < image_.width; ++x) row[x] = packer_.Pack(source[x]);
    }
    for (int index : dirtyTiles_) tiles_[index] = kClean;
    dirtyTiles_.clear();
}

std::vector<Rect> ChangeTrackingSurface::TakeChanges() {
    std::vector<Rect> rects;
    rects.reserve(dirtyTiles_.size());
    for (int index : dirtyTiles_) {
        TileBox& box = tiles_[index];
        const int originX = (index % tilesAcross_) * kTileSize;
        const int originY = (index / tilesAcross_) * kTileSize;
        // Converts the box to image coordinates: tile 6 with 4 tiles across has origin 64,32, so a
        // box spanning x 6..9 and y 8..8 gives Rect{70,40,4,1}.
        rects.push_back(Rect{originX + box.minX, originY + box.minY, box.maxX - box.minX + 1,
                             box.maxY - box.minY + 1});
        box = kClean;
    }
    dirtyTiles_.clear();
    return rects;
}

}  // namespace vermix::x11
