#include "web/page_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vermix::web {
namespace {

// The page's image is what a canvas takes: every pixel opaque, red first,
// the same colours as the core's own surface shows, and each tick's pixels
// inside the areas it hands over.
TEST(PageRun, HoldsOpaqueCanvasPixelsOfTheSameColoursAsTheCore) {
    constexpr int kWidth = 96, kHeight = 64;
    std::vector<Colour> background(kWidth * kHeight);
    for (std::size_t i = 0; i < background.size(); ++i)
        background[i] = Rgb(static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i >> 3), 200);
    const SaverSettings settings{true, true, true};
    FixedClock clock(45296789);
    int pageSound = 0;
    auto run = StartPageRun(kWidth, kHeight, settings, background, clock, pageSound);

    ChangeTrackingSurface core(kWidth, kHeight, background);
    core.ShowBackground();
    Animation animation;
    EXPECT_EQ(pageSound, StartAnimation(animation, kWidth, kHeight, settings, clock));

    for (int tick = 0; tick < 40; ++tick) {
        std::vector<std::uint32_t> before = run->pixels;
        EXPECT_EQ(TickPageRun(*run), TickAnimation(animation, core));
        core.TakeChanges();
        // Every pixel that changed lies in one of the areas handed over.
        std::vector<bool> covered(run->pixels.size(), false);
        ASSERT_EQ(run->changes.size(), 1 + 4 * static_cast<std::size_t>(run->changes[0]));
        for (int r = 0; r < run->changes[0]; ++r) {
            const std::int32_t* rect = &run->changes[1 + 4 * r];
            for (int y = rect[1]; y < rect[1] + rect[3]; ++y)
                for (int x = rect[0]; x < rect[0] + rect[2]; ++x) covered[y * kWidth + x] = true;
        }
        for (std::size_t i = 0; i < before.size(); ++i)
            ASSERT_TRUE(before[i] == run->pixels[i] || covered[i]) << "pixel " << i << " at tick " << tick;
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t pixel = run->pixels[y * kWidth + x];
            const Colour colour = core.VisibleAt(x, y);
            ASSERT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
            ASSERT_EQ(pixel & 0xFFu, RedOf(colour)) << x << "," << y;
            ASSERT_EQ((pixel >> 8) & 0xFFu, GreenOf(colour)) << x << "," << y;
            ASSERT_EQ((pixel >> 16) & 0xFFu, BlueOf(colour)) << x << "," << y;
        }
}

}  // namespace
}  // namespace vermix::web
