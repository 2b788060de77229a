/*
 * Pins down RandomSource with hand-worked values: each draw advances the state, and the draw is
 * taken from the new state and the bound. It also checks the clock seed and the test helper that
 * forces the next draw.
 */
#include "core/random.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace vermix {
namespace {

// Each draw takes state * 134775813 + 1 as the new state and returns the top 32 bits of the new
// state times n.
TEST(Random, DrawsAreTheHighWordOfTheProductWithTheNextState) {
    struct Case {
        std::uint32_t seed, n, expected, nextState;
    };
    // Worked by hand: 0xFFFFFFFF * 134775813 + 1 = 2^32 - 134775812 (mod 2^32).
    const Case cases[] = {
        {0, 8, 0, 1},
        {0xFFFFFFFFu, 8, 7, 4160191484u},
        {0xFFFFFFFFu, 1000, 968, 4160191484u},
        {1, 0x80000000u, 67387907, 134775814u},
    };
    // For example, from seed 0xFFFFFFFF with n 8, the new state 4160191484 times 8, divided by
    // 2^32, gives 7.75, which truncates to 7.
    for (const Case& c : cases) {
        RandomSource source{c.seed};
        EXPECT_EQ(Random(source, c.n), c.expected) << "seed " << c.seed << " n " << c.n;
        EXPECT_EQ(source.state, c.nextState);
    }
}

TEST(Random, StaysBelowTheBound) {
    RandomSource source{12345};
    for (std::uint32_t n : {1u, 2u, 3u, 8u, 500u, 1024u}) {
        for (int i = 0; i < 1000; ++i) ASSERT_LT(Random(source, n), n);
    }
}

TEST(Random, SeedIsTheMillisecondOfTheDay) {
    EXPECT_EQ(MillisecondsOfDay(0, 0, 0, 0), 0u);
    EXPECT_EQ(MillisecondsOfDay(23, 59, 59, 999), 86399999u);
    // ((12 * 60 + 34) * 60 + 56) * 1000 + 789 = 45296789.
    EXPECT_EQ(MillisecondsOfDay(12, 34, 56, 789), 45296789u);
    FixedClock clock(45296789);
    RandomSource source;
    Seed(source, clock);
    EXPECT_EQ(source.state, 45296789u);
}

TEST(Random, TestHelperForcesTheNextDraw) {
    for (std::uint32_t n : {3u, 10u, 64u, 500u}) {
        for (std::uint32_t v : {0u, 1u, n - 1}) {
            // StateBeforeDraw must work at both ends of the range as well as for 1, for bounds
            // that are and are not powers of two.
            RandomSource source{testing::StateBeforeDraw(n, v)};
            EXPECT_EQ(Random(source, n), v);
        }
    }
}

}  // namespace
}  // namespace vermix
