// The screen as a writer sees it: its size and a way to fill one RGB row at
// a time. Whatever holds the pixels provides fillRow, so the PNG and WebP
// writers never depend on the surface type, and no second copy of the image
// is made to hand it over.
#pragma once

#include <cstdint>
#include <functional>

namespace vermix::render {

struct RgbFrame {
    int width = 0, height = 0;
    // Fills row y, 3 bytes a pixel (red, green, blue), left to right.
    std::function<void(int y, std::uint8_t* row)> fillRow;
};

}  // namespace vermix::render
