#include "texture.h"

#include <algorithm>

#include "noise.h"

namespace vermix {

namespace {

// A slope steeper than this no longer brightens.
constexpr std::int32_t kMaxSlopeShade = 288;
// The shade of level ground at the highest point.
constexpr std::int32_t kLevelShade = 192;

}  // namespace

std::int32_t ShadeCell(std::int32_t t, std::int32_t right, std::int32_t below, std::int32_t diagonal,
                       std::int32_t max) {
    // An area that is flat at height 0 has no highest cell to scale by.
    if (max == 0) return 0;
    std::int32_t s = below + right + diagonal - 3 * t + kLevelShade;
    if (s > kMaxSlopeShade) s = kMaxSlopeShade;
    // The product fits 32 bits for every field the noise produces; 64 bits
    // keep the same truncating divisions safe for any input.
    std::int64_t v = static_cast<std::int64_t>(t) * s * 256 / max;
    v /= 256;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 255));
}

std::unique_ptr<TextureGrid> BuildTexture(RandomSource& random, Clock& clock, int width, int height) {
    Seed(random, clock);
    auto texture = std::make_unique<TextureGrid>();  // cleared: cells 0..W x 0..H start at 0
    const int W = std::min(width, kMaxTextureWidth);
    const int H = std::min(height, kMaxTextureHeight);

    GenerateNoise(random, 1, 6, W, H, *texture);

    std::int32_t max = 0;
    for (int x = 0; x < W; ++x) {
        const std::int32_t* column = texture->column(x);
        for (int y = 0; y < H; ++y) max = std::max(max, column[y]);
    }
    // Each cell reads only itself and its right, lower and lower-right
    // neighbours, all of which are shaded after it in this order, so the
    // shades can replace the heights where they stand.
    for (int x = 0; x < W; ++x) {
        std::int32_t* column = texture->column(x);
        const std::int32_t* next = texture->column(x + 1);
        for (int y = 0; y < H; ++y) {
            column[y] = ShadeCell(column[y], next[y], column[y + 1], next[y + 1], max);
        }
    }
    return texture;
}

}  // namespace vermix
