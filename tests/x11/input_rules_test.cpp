/*
 * Table-driven checks of MotionEnds: each case starts a CloseRule at root position (100, 100),
 * feeds its moves in order, and expects the index of the first move for which MotionEnds returns
 * true, or -1 if none does. Feeding stops at that first true, so later moves in a case are never
 * seen. PrintTo and LabelName turn each case's label into its printed and test name.
 */
#include "input_rules.h"

#include <gtest/gtest.h>

#include "test_names.h"

#include <utility>
#include <vector>

namespace vermix::x11 {
namespace {

struct MotionCase {
    const char* label;
    std::vector<std::pair<int, int>> moves;  // root positions; the start is (100, 100)
    int endsAt;                              // index of the move that ends the run, -1 none
};

// In the drift case no single step is more than two pixels, yet (105, 103) lies five to the right
// of (100, 100), so the expected end is index 4.
const MotionCase kMotions[] = {
    {"the first move is ignored however far", {{900, 900}}, -1},
    {"four pixels on both axes are jitter", {{0, 0}, {104, 96}, {96, 104}}, -1},
    {"five pixels right end it", {{0, 0}, {105, 100}}, 1},
    {"five pixels up end it", {{0, 0}, {100, 95}}, 1},
    {"five pixels left end it", {{0, 0}, {95, 100}}, 1},
    {"drift adds up from the start", {{100, 100}, {102, 101}, {103, 102}, {104, 103}, {105, 103}}, 4},
    {"a move back near the start keeps it", {{0, 0}, {101, 101}, {150, 100}}, 2},
};

void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.label; }

class MotionRuleTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MotionRuleTest, EndsExactlyWhenDue) {
    CloseRule rule{100, 100, false};
    int ended = -1;
    const auto& moves = GetParam().moves;
    for (std::size_t i = 0; i < moves.size() && ended < 0; ++i)
        if (MotionEnds(rule, moves[i].first, moves[i].second)) ended = static_cast<int>(i);
    EXPECT_EQ(ended, GetParam().endsAt);
}

INSTANTIATE_TEST_SUITE_P(Table, MotionRuleTest, ::testing::ValuesIn(kMotions), LabelName<MotionCase>);

}  // namespace
}  // namespace vermix::x11
