#include "cli/option_table.h"

#include <gtest/gtest.h>

#include <string>

namespace vermix::cli {
namespace {

enum class Id { Seed, Turbo };

TEST(OptionTable, FindsByNameWithoutDashesAndWritesTheSynopsis) {
    constexpr OptionEntry<Id> table[] = {{"seed", Id::Seed, "MS", "the seed"}, {"turbo", Id::Turbo, nullptr, nullptr}};
    static_assert(FindOption(table, "seed")->id == Id::Seed);
    static_assert(FindOption(table, "--seed") == nullptr);
    static_assert(FindOption(table, "see") == nullptr);
    EXPECT_EQ(Synopsis(table[0], "--"), "--seed MS");
    EXPECT_EQ(Synopsis(table[1], "-"), "-turbo");
}

// The help column stays put for short options, moves right only for one
// too long for it, and a help of several lines stays lined up.
TEST(OptionTable, UsageLineKeepsTheHelpInItsColumn) {
    struct Case {
        const char* synopsis;
        const char* help;
        const char* want;
    };
    const Case cases[] = {
        {"-fps", "frames", "  -fps      frames\n"},
        {"-delay US", "time", "  -delay US time\n"},
        {"-window-id ID", "window", "  -window-id ID window\n"},
        {"--seed MS", "clock value,\n0 to 9", "  --seed MS clock value,\n            0 to 9\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(UsageLine(c.synopsis, c.help, 10), c.want) << c.synopsis;
}

}  // namespace
}  // namespace vermix::cli
