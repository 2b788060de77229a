// The relief texture: noise turned into embossed flesh-palette indices.
#pragma once

#include <memory>

#include "random.h"
#include "texture_grid.h"

namespace vermix {

// Shade of one cell of height t whose right, lower and lower-right
// neighbours are right, below and diagonal, for the area's highest cell max.
// A palette index 0..255; 0 when max is 0.
std::int32_t ShadeCell(std::int32_t t, std::int32_t right, std::int32_t below, std::int32_t diagonal,
                       std::int32_t max);

// Seeds `random` from `clock`, builds a new grid of width x height (clamped to
// 1024 x 768) palette indices and returns it. A size of 0 or less shades no
// cell.
std::unique_ptr<TextureGrid> BuildTexture(RandomSource& random, Clock& clock, int width, int height);

}  // namespace vermix
