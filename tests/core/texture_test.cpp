#include "core/texture.h"

#include <gtest/gtest.h>

#include <set>

#include "core/noise.h"
#include "test_support.h"

namespace vermix {
namespace {

TEST(ShadeCell, WorkedExamples) {
    struct Case {
        const char* what;
        std::int32_t t, right, below, diagonal, max, expected;
    };
    const Case cases[] = {
        {"highest cell on level ground", 4000, 4000, 4000, 4000, 4000, 192},
        {"highest cell on a rise of 63", 4000, 4021, 4021, 4021, 4000, 255},
        {"rise capped at 288", 2000, 3000, 3000, 3000, 4000, 144},
        {"half an even maximum, level", 2000, 2000, 2000, 2000, 4000, 96},
        {"height 0 whatever its neighbours", 0, 900, 50, 700, 4000, 0},
        {"a fall to s = 0", 1000, 936, 936, 936, 4000, 0},
        {"a fall below 0", 1000, 0, 0, 0, 4000, 0},
        {"the rise of 1000 to 1020, 1010, 1030", 1000, 1020, 1010, 1030, 4000, 63},
        {"below the maximum on a steep rise", 3600, 3700, 3700, 3700, 4000, 255},
        {"divisions truncate: 1000 * 192 * 256 / 49105 is about 1000.96", 1000, 1000, 1000, 1000, 49105, 3},
        {"a flat area at height 0 divides by nothing", 0, 0, 0, 0, 0, 0},
        {"the steepest fall the noise allows does not overflow", 5115, 0, 0, 0, 5115, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShadeCell(c.t, c.right, c.below, c.diagonal, c.max), c.expected) << c.what;
    }
}

struct Built {
    Built(std::uint32_t seed, int width, int height) : clock(seed) {
        grid = BuildTexture(random, clock, width, height);
    }
    FixedClock clock;
    RandomSource random{0xDEADBEEF};
    std::unique_ptr<TextureGrid> grid;
};

TEST(BuildTexture, ShadesTheNoiseOfItsOwnSeed) {
    // Recompute from the noise: the highest cell, then each shade.
    const int W = 96, H = 64;
    const Built built(4242, W, H);
    RandomSource random{4242};
    TextureGrid noise;
    GenerateNoise(random, 1, 6, W, H, noise);
    EXPECT_EQ(built.random.state, random.state) << "seeded from the clock, then the noise draws only";

    std::int32_t max = 0;
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H; ++y) max = std::max(max, noise.at(x, y));
    std::set<std::int32_t> shades;
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) {
            const std::int32_t expected =
                ShadeCell(noise.at(x, y), noise.at(x + 1, y), noise.at(x, y + 1), noise.at(x + 1, y + 1), max);
            ASSERT_EQ(built.grid->at(x, y), expected) << x << "," << y;
            shades.insert(expected);
        }
    }
    EXPECT_GT(shades.size(), 50u) << "a relief, not a flat field";
}

TEST(BuildTexture, ClampsToTheLargestGrid) {
    const Built exact(777, 1024, 768);
    const Built larger(777, 1500, 800);
    EXPECT_EQ(exact.grid->cells, larger.grid->cells);
    for (int x = 0; x < 1024; ++x) {
        for (int y = 0; y < 768; ++y) {
            ASSERT_GE(exact.grid->at(x, y), 0);
            ASSERT_LE(exact.grid->at(x, y), 255);
        }
    }
}

TEST(BuildTexture, EmptySizesShadeNothing) {
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{0, 300}, std::pair{300, 0}, std::pair{-5, -5}}) {
        const Built built(1, w, h);
        ASSERT_NE(built.grid, nullptr);
    }
}

}  // namespace
}  // namespace vermix
