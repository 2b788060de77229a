/*
 * Table-driven tests of ParseDecimal and ParseSize: each case pairs an input text with the
 * expected result, and nullopt means the text is refused. The cases pin down leading zeros, stray
 * characters, signs, inclusive bounds and overflow at the int64 limits.
 */
#include "cli/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace vermix::cli {
namespace {

// Cases at these exact ends pass, and one past each end is refused, so overflow is reported, not
// wrapped.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(ParseDecimal, TakesDigitsOnlyWithinTheRange) {
    struct Case {
        std::string text;
        std::int64_t low, high;
        Sign sign;
        std::optional<std::int64_t> want;
    };
    // "-0" with Sign::Allowed gives 0 inside [0, 10], yet "-1" under the same bounds is refused:
    // the sign is accepted first and the range is still checked.
    const Case cases[] = {
        {"0", 0, 10, Sign::Refused, 0},
        {"10", 0, 10, Sign::Refused, 10},
        {"007", 0, 10, Sign::Refused, 7},
        {"11", 0, 10, Sign::Refused, std::nullopt},
        {"", 0, 10, Sign::Refused, std::nullopt},
        {"12abc", 0, 100, Sign::Refused, std::nullopt},
        {" 5", 0, 10, Sign::Refused, std::nullopt},
        {"5 ", 0, 10, Sign::Refused, std::nullopt},
        {"1e3", 0, 10000, Sign::Refused, std::nullopt},
        {"0x10", 0, 100, Sign::Refused, std::nullopt},
        {"+5", 0, 10, Sign::Refused, std::nullopt},
        {"-1", -10, 10, Sign::Refused, std::nullopt},
        {"+5", 0, 10, Sign::Allowed, 5},
        {"-0", 0, 10, Sign::Allowed, 0},
        {"-1", 0, 10, Sign::Allowed, std::nullopt},
        {"-1", -10, 10, Sign::Allowed, -1},
        {"+", 0, 10, Sign::Allowed, std::nullopt},
        {"--1", -10, 10, Sign::Allowed, std::nullopt},
        {"9223372036854775807", 0, kMax, Sign::Refused, kMax},
        {"9223372036854775808", 0, kMax, Sign::Refused, std::nullopt},
        {"-9223372036854775808", kMin, 0, Sign::Allowed, kMin},
        {"-9223372036854775809", kMin, 0, Sign::Allowed, std::nullopt},
        {"99999999999999999999999", 0, kMax, Sign::Refused, std::nullopt},
    };
    for (const Case& c : cases) {
        // Printing the text in quotes keeps a failing empty or space-padded case visible.
        EXPECT_EQ(ParseDecimal(c.text, c.low, c.high, c.sign), c.want) << '"' << c.text << '"';
    }
}

// Each side must lie from 1 to the given limit; an upper-case X is accepted, and a side of 0, a
// missing side, a third part or any sign is refused.
TEST(ParseSize, TwoSidesFromOneToTheLimit) {
    struct Case {
        std::string text;
        std::optional<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {"1024x768", std::pair{1024, 768}},
        {"1X1", std::pair{1, 1}},
        {"64x16384", std::pair{64, 16384}},
        {"64x16385", std::nullopt},
        {"0x768", std::nullopt},
        {"1024", std::nullopt},
        {"x768", std::nullopt},
        {"1024x", std::nullopt},
        {"1024x768x2", std::nullopt},
        {"-4x4", std::nullopt},
        {"4x+4", std::nullopt},
    };
    for (const Case& c : cases) {
        // The limit is 16384, so "64x16384" passes and "64x16385" is refused.
        const auto size = ParseSize(c.text, 16384);
        // ASSERT ends the test on a mismatch, so c.want is never dereferenced when it is empty.
        ASSERT_EQ(size.has_value(), c.want.has_value()) << c.text;
        if (size) {
            EXPECT_EQ(size->width, c.want->first) << c.text;
            EXPECT_EQ(size->height, c.want->second) << c.text;
        }
    }
}

}  // namespace
}  // namespace vermix::cli
