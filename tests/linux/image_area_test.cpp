/*
 * Checks ClipToImage, which cuts an area down to its overlap with a width by height image and
 * gives nullopt when no pixel of the area lies on the image.
 */
#include "image_area.h"

#include <gtest/gtest.h>

#include <climits>

namespace vermix::linux_saver {
namespace {

// A 100 x 80 image; areas on it, across its edges and off it.
TEST(ClipToImage, KeepsOnlyWhatLiesOnTheImage) {
    struct Case {
        const char* what;
        Rect area;
        std::optional<Rect> sent;
    };
    const Case cases[] = {
        {"inside", {10, 20, 30, 40}, Rect{10, 20, 30, 40}},
        {"the whole image", {0, 0, 100, 80}, Rect{0, 0, 100, 80}},
        {"the whole of a larger window", {0, 0, 1920, 1080}, Rect{0, 0, 100, 80}},
        {"across the right and lower edges", {90, 70, 30, 30}, Rect{90, 70, 10, 10}},
        {"across the left and upper edges", {-5, -8, 20, 10}, Rect{0, 0, 15, 2}},
        {"around the image", {-10, -10, 200, 200}, Rect{0, 0, 100, 80}},
        {"the last pixel", {99, 79, 1, 1}, Rect{99, 79, 1, 1}},
        {"just right of it", {100, 0, 5, 5}, std::nullopt},
        {"just below it", {0, 80, 5, 5}, std::nullopt},
        {"left of it, touching", {-5, 10, 5, 5}, std::nullopt},
        {"above it, touching", {10, -5, 5, 5}, std::nullopt},
        {"far away", {5000, 5000, 10, 10}, std::nullopt},
        {"empty", {10, 10, 0, 5}, std::nullopt},
        {"negative size", {10, 10, -5, 5}, std::nullopt},
        {"an edge beyond int", {50, 50, INT_MAX, INT_MAX}, Rect{50, 50, 50, 30}},
        {"from the far left", {INT_MIN, 0, INT_MAX, 10}, std::nullopt},
    };
    // Right and lower edges are exclusive, so an area touching the image from outside, or one of
    // zero or negative size, gives nullopt. 50 + INT_MAX would overflow int yet still clips to 50
    // x 30, and INT_MIN + INT_MAX ends at -1, left of the image.
    for (const Case& c : cases) EXPECT_EQ(ClipToImage(c.area, 100, 80), c.sent) << c.what;
}

TEST(ClipToImage, NothingLiesOnAnImageNotMadeYet) {
    // An image of zero width or height has no pixels, so any area gives nullopt.
    EXPECT_EQ(ClipToImage({0, 0, 10, 10}, 0, 0), std::nullopt);
    EXPECT_EQ(ClipToImage({0, 0, 10, 10}, 0, 50), std::nullopt);
}

}  // namespace
}  // namespace vermix::linux_saver
