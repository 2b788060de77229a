#include "tick_pacing.h"

#include <gtest/gtest.h>

namespace vermix::linux_saver {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

SteadyClock::time_point At(milliseconds since) { return SteadyClock::time_point(since); }

TEST(NextTickDue, KeepsTheRhythmAndRestartsAfterAStall) {
    struct Case {
        const char* what;
        int due, now, next;  // milliseconds
    };
    const Case cases[] = {
        {"on time", 1000, 1000, 1040},
        {"a little late: the rhythm holds", 1000, 1025, 1040},
        {"late by exactly a period", 1000, 1040, 1040},
        {"stalled: from now on", 1000, 1041, 1041},
        {"stalled for minutes", 1000, 300000, 300000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextTickDue(At(milliseconds(c.due)), milliseconds(40), At(milliseconds(c.now))),
                  At(milliseconds(c.next)))
            << c.what;
    }
}

// vermix's loop on a clock of its own: ticks of 40 ms that take 1 ms, one
// of which stalls for two seconds. Afterwards the ticks come at their pace,
// not fifty at once to make up for the stall.
TEST(NextTickDue, NoBurstAfterAStall) {
    const milliseconds period(40);
    SteadyClock::time_point now = At(milliseconds(0));
    SteadyClock::time_point due = now + period;
    std::vector<SteadyClock::time_point> ticks;
    while (ticks.size() < 80) {
        now = std::max(now, due);  // waits for the tick
        ticks.push_back(now);
        now += milliseconds(ticks.size() == 20 ? 2000 : 1);
        due = NextTickDue(due, period, now);
    }
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const auto gap = ticks[i] - ticks[i - 1];
        if (i == 20) {
            EXPECT_GE(gap, milliseconds(2000)) << "the stall";
        } else {
            EXPECT_EQ(gap, period) << "between ticks " << i - 1 << " and " << i;
        }
    }
}

}  // namespace
}  // namespace vermix::linux_saver
