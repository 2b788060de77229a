// A pixel surface in memory: a visible image and a background of the same
// size, both stored as colour values, row after row.
#pragma once

#include <cstdint>
#include <vector>

#include "surface.h"

namespace vermix {

struct MemorySurface final : PixelSurface {
    MemorySurface(int surfaceWidth, int surfaceHeight)
        : width(surfaceWidth), height(surfaceHeight),
          visible(static_cast<std::size_t>(surfaceWidth) * surfaceHeight, Rgb(0, 0, 0)),
          background(static_cast<std::size_t>(surfaceWidth) * surfaceHeight, Rgb(0, 0, 0)) {}

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::size_t IndexOf(int x, int y) const { return static_cast<std::size_t>(y) * width + x; }

    void WritePixel(int x, int y, Colour colour) override {
        // Only the colour bits reach the image; the palette-relative flag
        // paints the same colour on a true-colour surface.
        if (Contains(x, y)) visible[IndexOf(x, y)] = colour & 0x00FFFFFFu;
    }
    Colour ReadBackground(int x, int y) override {
        return Contains(x, y) ? background[IndexOf(x, y)] : kInvalidColour;
    }

    // The first paint: the visible image shows the clean background.
    void ShowBackground() { visible = background; }

    int width, height;
    std::vector<Colour> visible;
    std::vector<Colour> background;
};

}  // namespace vermix
