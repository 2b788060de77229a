/*
 * Checks the three run-value readers: each fills its output only on success, returns an empty
 * string then, and otherwise returns an error naming the value as the caller spelled it. The error
 * quotes the input made printable.
 */
#include "cli/run_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vermix::cli {
namespace {

// The words come from one place whatever the value was given under: the
// tool's flag or the page's address.
TEST(RunValues, NameTheValueAsItWasGiven) {
    Size size;
    // A size with no x gets the WxH hint. One whose parts are out of range gets the 1 to 16384
    // wording instead, here with a zero width.
    EXPECT_EQ(ReadFieldSize("size", "0x0", size), "malformed size '0x0': W and H must be whole numbers from 1 to 16384");
    EXPECT_EQ(ReadFieldSize("--size", "640", size), "malformed --size '640': expected WxH, e.g. 1024x768");
    std::uint32_t seed = 0;
    // A seed that is not a number is reported with the out-of-range wording, not the malformed
    // one.
    EXPECT_EQ(ReadSeed("seed", "abc", seed), "seed out of range 'abc': milliseconds of the day, 0 to 86399999");
    std::int64_t ticks = 0;
    EXPECT_EQ(ReadTicks("ticks", "-1", ticks), "malformed ticks '-1': a whole number from 0 to 2147483647");
    // Text from outside stays on one line.
    EXPECT_EQ(ReadTicks("ticks", "1\n2", ticks), "malformed ticks '1\\n2': a whole number from 0 to 2147483647");
}

TEST(RunValues, TakeTheirWholeRangeAndNothingBeyond) {
    Size size;
    // An upper-case X also splits the width from the height, and 16384 is the largest side
    // accepted.
    EXPECT_EQ(ReadFieldSize("size", "16384X1", size), "");
    EXPECT_EQ(size.width, 16384);
    EXPECT_EQ(size.height, 1);
    EXPECT_NE(ReadFieldSize("size", "16385x1", size), "");

    std::uint32_t seed = 7;
    EXPECT_EQ(ReadSeed("seed", "86399999", seed), "");
    EXPECT_EQ(seed, 86399999u);
    EXPECT_NE(ReadSeed("seed", "86400000", seed), "");
    EXPECT_EQ(seed, 86399999u) << "a refused value leaves the last good one";

    std::int64_t ticks = 0;
    EXPECT_EQ(ReadTicks("ticks", "2147483647", ticks), "");
    EXPECT_EQ(ticks, 2147483647);
    EXPECT_NE(ReadTicks("ticks", "2147483648", ticks), "");
    // A leading plus sign is refused even for a value that is in range.
    EXPECT_NE(ReadTicks("ticks", "+3", ticks), "");
}

}  // namespace
}  // namespace vermix::cli
