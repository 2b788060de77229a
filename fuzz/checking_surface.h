// A pixel surface for the core's fuzz target. It keeps no image: it checks
// every write and read against what the step may do, and answers reads with
// a background made up from the position, so that any field size up to
// 4096 x 4096 costs no memory.
//
// The step's contract: the head may stand on x = field width and
// y = field height, one past the last visible column and row, and the step
// paints one row below a head and a tail, so points up to x = width and
// y = height + 1 are written and read; the surface drops those writes and
// answers those reads with the invalid colour, whose write lands outside as
// well. Nothing reaches further.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/animation.h"
#include "core/surface.h"
#include "require.h"

namespace vermix::fuzz {

class CheckingSurface final : public PixelSurface {
public:
    CheckingSurface(int width, int height) : width_(width), height_(height) {
        const FleshPalette& palette = TheFleshPalette();
        for (std::size_t i = 0; i < palette.size(); ++i) flesh_[i] = Rgb(palette[i].red, palette[i].green, palette[i].blue);
        std::sort(flesh_.begin(), flesh_.end());
    }

    void WritePixel(int x, int y, Colour colour) override {
        Require(WithinReach(x, y), "a write lands in the field or on its far margins");
        if (colour == kInvalidColour) {
            Require(!Inside(x, y), "the invalid colour is written only outside the field");
        } else {
            Require(colour == kHeadWhite || colour == kBodyCream || colour == kUnderBrown || IsFlesh(colour) ||
                        colour == Background(x, y),
                    "a write is a crawler colour, a flesh colour or the background of that very pixel");
        }
        ++writes;
    }

    Colour ReadBackground(int x, int y) override {
        Require(WithinReach(x, y), "a read lands in the field or on its far margins");
        ++reads;
        return Inside(x, y) ? Background(x, y) : kInvalidColour;
    }

    static Colour Background(int x, int y) {
        const std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
        return h & 0x00FFFFFFu;
    }

    std::uint64_t writes = 0;
    std::uint64_t reads = 0;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool WithinReach(int x, int y) const { return x >= 0 && y >= 0 && x <= width_ && y <= height_ + 1; }
    bool IsFlesh(Colour colour) const { return std::binary_search(flesh_.begin(), flesh_.end(), colour); }

    int width_, height_;
    std::array<Colour, 256> flesh_{};
};

}  // namespace vermix::fuzz
