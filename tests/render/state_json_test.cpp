/*
 * Checks the text StateJson produces for an Animation and a list of sounds. One hand-built
 * animation with two crawlers is serialised, parsed back with nlohmann::json, and its fields
 * compared with the values that were set.
 */
#include "state_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vermix::render {
namespace {

// Trail points 1..L only: the slots past TrailLength hold leftovers that
// must not leak into the file.
TEST(StateJson, ListsEveryCrawlerWithItsTrailUpToItsLength) {
    Animation animation;
    animation.ActiveCount = 1;
    animation.random.state = 4000000000u;
    animation.GridWidth = 32;
    animation.GridHeight = 64;
    animation.Crawlers.resize(2);
    CrawlerRecord& first = animation.Crawlers[0];
    first.HeadX = 10, first.HeadY = 11, first.TailX = 3, first.TailY = 4, first.Direction = 8;
    first.TrailLength = 6;
    first.RingStart = 97;  // the points wrap round the end of the ring
    // Every ring slot i holds {100+i, 200+i}, so each point in the file shows which index it came
    // from. The expected six points are indices 0 to 5, cut off at TrailLength.
    for (int i = 0; i < kMaxTrail; ++i) Trail(first, i) = {100 + i, 200 + i};
    CrawlerRecord& second = animation.Crawlers[1];
    second.TrailLength = kMaxTrail;

    const std::string text = StateJson(animation, {702, 701});
    ASSERT_EQ(text.back(), '\n');
    const auto state = nlohmann::json::parse(text);
    EXPECT_EQ(state["active"], 1);
    EXPECT_EQ(state["random_state"], 4000000000u);
    EXPECT_EQ(state["grid"], nlohmann::json({32, 64}));
    EXPECT_EQ(state["sounds"], nlohmann::json({702, 701}));
    ASSERT_EQ(state["crawlers"].size(), 2u);
    const auto& c = state["crawlers"][0];
    EXPECT_EQ(c["head"], nlohmann::json({10, 11}));
    EXPECT_EQ(c["tail"], nlohmann::json({3, 4}));
    EXPECT_EQ(c["length"], 6);
    EXPECT_EQ(c["direction"], 8);
    EXPECT_EQ(c["trail"], nlohmann::json({{100, 200}, {101, 201}, {102, 202}, {103, 203}, {104, 204}, {105, 205}}));
    // The second crawler's trail is full, so its list has kMaxTrail entries. The literal 100 has
    // to stay equal to that constant.
    EXPECT_EQ(state["crawlers"][1]["trail"].size(), 100u);
}

}  // namespace
}  // namespace vermix::render
