#include "core/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "test_support.h"

namespace vermix {
namespace {

TEST(CosineWeight, EndsAndMidpointAreExact) {
    for (int j = 1; j <= 128; ++j) {
        EXPECT_EQ(CosineWeight(0, j), 0.0);
        EXPECT_EQ(CosineWeight(j, j), 1.0);
        if (j % 2 == 0) {
            EXPECT_EQ(CosineWeight(j / 2, j), 0.5) << j;
        }
    }
    // Why the midpoint is set rather than evaluated.
    EXPECT_LT((1.0 - std::cos(std::numbers::pi / 2)) / 2, 0.5);
    EXPECT_NEAR(CosineWeight(1, 4), (1 - std::sqrt(0.5)) / 2, 1e-15);
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.5 * 3 + 0.5 * 4, 4}, {0.5 * 4 + 0.5 * 5, 4}, {0.5 * 5 + 0.5 * 6, 6}, {0.5, 0},
        {2.4999, 2},            {2.5001, 3},            {1022.5, 1022},         {0.0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

// Noise sums of octaves first..last over width x height, from a seed.
struct Noise {
    Noise(std::uint32_t seed, int first, int last, int width, int height) : random{seed} {
        GenerateNoise(random, first, last, width, height, grid);
    }
    RandomSource random;
    TextureGrid grid;
};

TEST(GenerateNoise, SmallestOctaveBlendsItsLatticeInDrawOrder) {
    // Step 2 over 4 x 2: lattice row 0 is drawn at x = 0, 2, 4, then row 2;
    // the wrap copies column 0 to column 4 and row 0 to row 2, so every
    // odd column is the midpoint of two draws and every row the same.
    for (std::uint32_t seed : {1u, 77u, 4000000u, 86399999u}) {
        RandomSource replica{seed};
        const std::int32_t d0 = static_cast<std::int32_t>(Random(replica, 16));
        const std::int32_t d1 = static_cast<std::int32_t>(Random(replica, 16));
        for (int i = 0; i < 4; ++i) Random(replica, 16);

        const Noise noise(seed, 1, 1, 4, 2);
        const std::int32_t mid = RoundHalfEven(0.5 * d0 + 0.5 * d1);
        const std::int32_t expectedRow[] = {d0, mid, d1, RoundHalfEven(0.5 * d1 + 0.5 * d0), d0};
        for (int y = 0; y <= 2; ++y) {
            for (int x = 0; x <= 4; ++x) EXPECT_EQ(noise.grid.at(x, y), expectedRow[x]) << x << "," << y;
        }
        EXPECT_EQ(noise.random.state, replica.state) << "six draws in all";
    }
}

TEST(GenerateNoise, OctaveNumberWeighsTheSum) {
    const Noise once(99, 3, 3, 40, 24);
    const Noise again(99, 3, 3, 40, 24);
    RandomSource random{99};
    TextureGrid doubled;
    GenerateNoise(random, 3, 3, 40, 24, doubled);
    RandomSource second{99};
    GenerateNoise(second, 3, 3, 40, 24, doubled);
    for (int x = 0; x <= 40; ++x) {
        for (int y = 0; y <= 24; ++y) {
            EXPECT_EQ(once.grid.at(x, y), again.grid.at(x, y));
            EXPECT_EQ(once.grid.at(x, y) % 3, 0) << "octave 3 counts three times";
            EXPECT_EQ(doubled.at(x, y), 2 * once.grid.at(x, y)) << "adds into what is there";
        }
    }
}

TEST(GenerateNoise, SumStaysInRangeAndInsideTheArea) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{33, 17}, Size{416, 320}, Size{512, 384}, Size{1024, 768}, Size{1, 1}}) {
        const Noise noise(123456, 1, 6, size.width, size.height);
        for (int x = 0; x < kGridColumns; ++x) {
            for (int y = 0; y < kGridRows; ++y) {
                const std::int32_t v = noise.grid.at(x, y);
                if (x <= size.width && y <= size.height) {
                    ASSERT_GE(v, 0);
                    ASSERT_LE(v, 5115);
                } else {
                    ASSERT_EQ(v, 0) << "outside the area at " << x << "," << y;
                }
            }
        }
    }
}

TEST(GenerateNoise, RepeatsWithThePeriodOfItsCoarsestLattice) {
    // 512 x 384: every step divides both, so the last column and row repeat
    // the first ones.
    const Noise whole(2024, 1, 6, 512, 384);
    for (int y = 0; y <= 384; ++y) ASSERT_EQ(whole.grid.at(512, y), whole.grid.at(0, y)) << y;
    for (int x = 0; x <= 512; ++x) ASSERT_EQ(whole.grid.at(x, 384), whole.grid.at(x, 0)) << x;

    // 416 is a multiple of 32 but not of 64: the steps up to 32 still wrap
    // there, the step-64 octave wraps at 448 instead.
    const Noise fine(2024, 1, 5, 416, 320);
    for (int y = 0; y <= 320; ++y) ASSERT_EQ(fine.grid.at(416, y), fine.grid.at(0, y)) << y;
    int differing = 0;
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        const Noise coarse(seed, 6, 6, 416, 320);
        for (int y = 0; y <= 320; ++y) differing += coarse.grid.at(416, y) != coarse.grid.at(0, y);
    }
    EXPECT_GT(differing, 0);
}

TEST(GenerateNoise, AStepWiderThanTheAreaAddsOneHeightEverywhere) {
    RandomSource replica{31337};
    const std::int32_t first = static_cast<std::int32_t>(Random(replica, 512));
    const Noise noise(31337, 6, 6, 33, 17);
    for (int x = 0; x <= 33; ++x) {
        for (int y = 0; y <= 17; ++y) ASSERT_EQ(noise.grid.at(x, y), 6 * first);
    }
}

TEST(GenerateNoise, NoOctaveWhenTheLastIsBelowTheFirst) {
    const Noise noise(5, 4, 3, 64, 64);
    EXPECT_EQ(noise.random.state, 5u) << "no draw";
    for (int x = 0; x <= 64; ++x) EXPECT_EQ(noise.grid.at(x, 0), 0);
}

TEST(GenerateNoise, EmptyAreasKeepTheirLatticeHeights) {
    // A zero width still blends one interval across whose far end was never
    // drawn; the area's one column must hold exactly the lattice blend down.
    const Noise column(8, 1, 1, 0, 4);
    RandomSource replica{8};
    const std::int32_t top = static_cast<std::int32_t>(Random(replica, 16));
    const std::int32_t middle = static_cast<std::int32_t>(Random(replica, 16));
    EXPECT_EQ(column.grid.at(0, 0), top);
    EXPECT_EQ(column.grid.at(0, 2), middle);
    EXPECT_EQ(column.grid.at(0, 4), top);
    EXPECT_EQ(column.grid.at(0, 1), RoundHalfEven(0.5 * top + 0.5 * middle));
    EXPECT_EQ(column.grid.at(1, 0), 0) << "outside the area";

    // An area of one cell: one lattice height per octave, summed there (the
    // sum from a known-good run), and nothing anywhere else.
    const Noise nothing(8, 1, 6, 0, 0);
    EXPECT_EQ(nothing.random.state, testing::StateAfter(8, {16, 32, 64, 128, 256, 512}));
    EXPECT_EQ(nothing.grid.at(0, 0), 3739);
    EXPECT_EQ(std::count(nothing.grid.cells.begin(), nothing.grid.cells.end(), 0),
              static_cast<std::ptrdiff_t>(nothing.grid.cells.size()) - 1);
}

}  // namespace
}  // namespace vermix
