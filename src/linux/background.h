// The picture the crawlers run over, made from what the screen showed at
// start. Pure functions, so the placing and shrinking rules are tested
// without a display.
#pragma once

#include <vector>

#include "core/colour.h"

namespace vermix::linux_saver {

// A picture as colour values, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;

    bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    Colour At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The field's background, fieldWidth x fieldHeight colour values:
// - black with `black` set or without a picture;
// - in a preview (a field narrower than kPreviewWidthLimit) the whole
//   picture shrunk into the field, each field pixel taking the picture pixel
//   under its centre;
// - otherwise the part of the picture that lies under the field, the field's
//   top-left corner at (left, top) of the picture; what lies outside the
//   picture is black.
std::vector<Colour> FieldBackground(const Picture& screen, int fieldWidth, int fieldHeight, int left, int top,
                                    bool black);

}  // namespace vermix::linux_saver
