/*
 * Turns a finished animation's colony and a list of sound values into one line of JSON, with one
 * object per crawler holding its ends, length, direction and trail points.
 */
#include "state_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace vermix::render {

std::string StateJson(const Animation& animation, const std::vector<int>& sounds) {
    nlohmann::ordered_json crawlers = nlohmann::ordered_json::array();
    for (const CrawlerRecord& crawler : animation.Crawlers) {
        nlohmann::ordered_json trail = nlohmann::ordered_json::array();
        // At most kMaxTrail points are written, even when TrailLength is larger.
        for (int i = 0; i < std::min(crawler.TrailLength, kMaxTrail); ++i) {
            const TrailPoint& point = Trail(crawler, i);
            trail.push_back({point.x, point.y});
        }
        crawlers.push_back({
            {"head", {crawler.HeadX, crawler.HeadY}},
            {"tail", {crawler.TailX, crawler.TailY}},
            {"length", crawler.TrailLength},
            {"direction", crawler.Direction},
            {"trail", std::move(trail)},
        });
    }
    // ordered_json keeps keys in insertion order, so the output always lists them in the order
    // written here.
    const nlohmann::ordered_json state = {
        {"active", animation.ActiveCount},
        {"random_state", animation.random.state},
        {"grid", {animation.GridWidth, animation.GridHeight}},
        {"sounds", sounds},
        {"crawlers", std::move(crawlers)},
    };
    // dump() with no indent puts the whole document on one line.
    return state.dump() + "\n";
}

}  // namespace vermix::render
