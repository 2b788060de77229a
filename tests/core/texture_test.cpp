#include "core/texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// A worked example, the values taken from a known-good run: 96 x 64 from
// seed 4242. The corners read the noise's extra column and row; the golden
// renders' texture files fix whole textures of other sizes.
TEST(BuildTexture, WorkedExampleOfItsOwnSeed) {
    const Built built(4242, 96, 64);
    struct Cell {
        int x, y, index;
    };
    for (const Cell& c : {Cell{0, 0, 177}, Cell{95, 0, 187}, Cell{0, 63, 183}, Cell{95, 63, 195}, Cell{40, 30, 183},
                          Cell{70, 12, 189}}) {
        EXPECT_EQ(built.grid->at(c.x, c.y), c.index) << c.x << "," << c.y;
    }
    EXPECT_EQ(built.random.state, 2299866478u) << "seeded from the clock, then the noise draws only";

    std::set<std::int32_t> shades;
    for (int x = 0; x < 96; ++x)
        for (int y = 0; y < 64; ++y) shades.insert(built.grid->at(x, y));
    EXPECT_EQ(*shades.begin(), 0);
    EXPECT_EQ(*shades.rbegin(), 255);
    EXPECT_GT(shades.size(), 50u) << "a relief, not a flat field";

    // The state the source had before does not matter: the clock reseeds it.
    FixedClock clock(4242);
    RandomSource other{1};
    EXPECT_EQ(BuildTexture(other, clock, 96, 64)->cells, built.grid->cells);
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

// No cell to shade, so no division by a maximum of 0. The noise still
// covers its one column or row (x = 0 to W, y = 0 to H) and those cells keep
// their heights, which reach above any shade; no other cell is touched.
TEST(BuildTexture, EmptySizesShadeNothing) {
    struct Case {
        int width, height;
        int lastX, lastY;  // the noise's area; -1 for none
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 300, 0, 300}, Case{300, 0, 300, 0}, Case{-5, -5, -1, -1}}) {
        const Built built(1, c.width, c.height);
        std::int32_t highest = 0;
        for (int x = 0; x < kGridColumns; ++x) {
            for (int y = 0; y < kGridRows; ++y) {
                const std::int32_t v = built.grid->at(x, y);
                if (x <= c.lastX && y <= c.lastY) {
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 5115);
                    highest = std::max(highest, v);
                } else {
                    ASSERT_EQ(v, 0) << c.width << "x" << c.height << " at " << x << "," << y;
                }
            }
        }
        if (c.lastX >= 0) {
            EXPECT_GT(highest, 255) << c.width << "x" << c.height << ": heights, not shades";
        }
    }
}

}  // namespace
}  // namespace vermix
