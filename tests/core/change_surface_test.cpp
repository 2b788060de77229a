#include "core/change_surface.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/animation.h"
#include "test_names.h"
#include "test_support.h"

namespace vermix {
namespace {

// An image and a surface over it, with a background pattern.
struct Fixture {
    Fixture(int width, int height, PixelFormat format = {}, int padding = 3)
        : stride(width + padding), pixels(static_cast<std::size_t>(stride) * height, 0xDEADBEEFu) {
        std::vector<Colour> background(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                background[static_cast<std::size_t>(y) * width + x] =
                    Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y));
        surface = std::make_unique<ChangeTrackingSurface>(PixelBuffer{pixels.data(), stride, width, height}, format,
                                                          background);
        surface->ShowBackground();
    }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }

    int stride;
    std::vector<std::uint32_t> pixels;
    std::unique_ptr<ChangeTrackingSurface> surface;
};

// What every surface does (background, writes, the outside) is checked
// over each front end's surface in surface_contract_test.cpp; here what
// only the change tracking adds.
TEST(ChangeTrackingSurface, TheFirstPaintAndOutsideWritesAreNoChanges) {
    Fixture f(40, 30);
    EXPECT_EQ(f.At(5, 7), 0x00050702u);  // x=5 red, y=7 green, 5^7=2 blue, in 0x00RRGGBB
    EXPECT_TRUE(f.surface->TakeChanges().empty()) << "the first paint is presented whole, not as changes";
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {40, 0}, {0, 30}, {40, 30}, {0, 31}}) {
        f.surface->WritePixel(x, y, Rgb(255, 255, 255));
    }
    EXPECT_TRUE(f.surface->TakeChanges().empty());
}

TEST(ChangeTrackingSurface, ChangesInOneTileGoOutAsTheirBoundingBox) {
    Fixture f(100, 100);
    f.surface->WritePixel(33, 40, Rgb(1, 1, 1));
    f.surface->WritePixel(36, 38, Rgb(1, 1, 1));
    f.surface->WritePixel(99, 99, Rgb(1, 1, 1));  // the last, partial tile
    const auto rects = f.surface->TakeChanges();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], (Rect{33, 38, 4, 3}));
    EXPECT_EQ(rects[1], (Rect{99, 99, 1, 1}));
    EXPECT_TRUE(f.surface->TakeChanges().empty());  // taken once
    f.surface->WritePixel(0, 0, Rgb(9, 9, 9));
    EXPECT_EQ(f.surface->TakeChanges(), (std::vector<Rect>{{0, 0, 1, 1}}));  // a tile taken is clean again
}

// The log holds where each write inside the image went, in the image's own
// offsets (its rows padded here), a pixel written twice in a row once.
TEST(ChangeTrackingSurface, TheWriteLogNotesEveryPixelWrittenInside) {
    Fixture f(40, 30);
    const auto offset = [&](int x, int y) { return static_cast<std::uint32_t>(y * f.stride + x); };
    std::vector<std::uint32_t> log;
    f.surface->WritePixel(1, 1, Rgb(1, 1, 1));  // before the log: not noted
    f.surface->LogWrites(&log);
    for (auto [x, y] : {std::pair{3, 4}, {3, 4}, {39, 29}, {-1, 4}, {40, 4}, {3, 30}, {0, 0}, {3, 4}})
        f.surface->WritePixel(x, y, Rgb(2, 2, 2));
    EXPECT_EQ(log, (std::vector<std::uint32_t>{offset(3, 4), offset(39, 29), offset(0, 0), offset(3, 4)}));
    f.surface->LogWrites(nullptr);
    f.surface->WritePixel(5, 5, Rgb(3, 3, 3));
    EXPECT_EQ(log.size(), 4u);
}

// Whatever the tick, the rectangles handed out are few, inside the image,
// apart from each other, and hold every pixel that differs from what was
// presented before. A full colony on a screen-sized field changes pixels in
// most tiles at every tick, so the merging is exercised too. The image has
// padding after each row, as X and DIB images may; a surface over an image
// of its own shows the same picture.
TEST(ChangeTrackingSurface, AFullColonyIsPresentedInFewRectanglesThatMissNoChange) {
    const int width = 1024, height = 768;
    Fixture f(width, height);
    ChangeTrackingSurface own(width, height, ImageColours(f.surface->Image(), PixelFormat{}));
    own.ShowBackground();

    SaverSettings settings;
    settings.Turbo = true;
    Animation a, b;
    FixedClock clockA(12345), clockB(12345);
    StartAnimation(a, width, height, settings, clockA);
    StartAnimation(b, width, height, settings, clockB);
    a.ActiveCount = b.ActiveCount = kColonySize;

    // Ten seconds in, the crawlers have spread over much of the screen.
    for (int tick = 0; tick < 250; ++tick) {
        TickAnimation(a, *f.surface);
        TickAnimation(b, own);
    }
    f.surface->TakeChanges();
    std::vector<std::uint32_t> presented = f.pixels;
    int ticksWithManyTiles = 0;
    for (int tick = 0; tick < 20; ++tick) {
        TickAnimation(a, *f.surface);
        TickAnimation(b, own);
        std::set<std::pair<int, int>> changedTiles;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (presented[static_cast<std::size_t>(y) * f.stride + x] != f.At(x, y))
                    changedTiles.insert({x / kTileSize, y / kTileSize});
        ticksWithManyTiles += changedTiles.size() > static_cast<std::size_t>(kMaxChangeRects);
        const auto rects = f.surface->TakeChanges();
        ASSERT_LE(rects.size(), static_cast<std::size_t>(kMaxChangeRects));
        std::vector<bool> covered(static_cast<std::size_t>(width) * height);
        for (const Rect& r : rects) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width &&
                        r.y + r.height <= height);
            for (int y = r.y; y < r.y + r.height; ++y)
                for (int x = r.x; x < r.x + r.width; ++x) {
                    ASSERT_FALSE(covered[static_cast<std::size_t>(y) * width + x]) << "rectangles overlap";
                    covered[static_cast<std::size_t>(y) * width + x] = true;
                    presented[static_cast<std::size_t>(y) * f.stride + x] = f.At(x, y);
                }
        }
        ASSERT_EQ(presented, f.pixels) << "a changed pixel was not presented after tick " << tick;
    }
    EXPECT_EQ(ticksWithManyTiles, 20) << "every tick changes more tiles than there may be rectangles";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(f.surface->VisibleAt(x, y), own.VisibleAt(x, y)) << x << "," << y;
    ReleaseAnimation(a);
    ReleaseAnimation(b);
}

// Changes in tiles (0,0), (1,0), (3,0) and (0,2) of a 256x256 image, taken
// with fewer and fewer rectangles allowed: tile by tile, then runs of
// neighbouring tiles along a row, then whole rows, then bands of rows.
TEST(ChangeTrackingSurface, TooManyTilesAreMergedStepByStep) {
    struct Case {
        int maxRects;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {4, {{5, 6, 1, 1}, {40, 3, 1, 1}, {100, 20, 1, 1}, {10, 70, 1, 1}}},
        {3, {{5, 3, 36, 4}, {100, 20, 1, 1}, {10, 70, 1, 1}}},
        {2, {{5, 3, 96, 18}, {10, 70, 1, 1}}},
        {1, {{5, 3, 96, 68}}},
        {0, {{5, 3, 96, 68}}},
    };
    for (const Case& c : cases) {
        Fixture f(256, 256);
        for (auto [x, y] : {std::pair{5, 6}, {40, 3}, {100, 20}, {10, 70}}) f.surface->WritePixel(x, y, Rgb(1, 2, 3));
        EXPECT_EQ(f.surface->TakeChanges(c.maxRects), c.expected) << "at most " << c.maxRects;
        EXPECT_TRUE(f.surface->TakeChanges(c.maxRects).empty());
    }
}

struct FormatCase {
    const char* label;
    PixelFormat format;
    Colour colour;
    std::uint32_t pixel;
    Colour back;  // what the pixel reads as
};

const FormatCase kFormats[] = {
    {"xrgb", {0x00FF0000u, 0x0000FF00u, 0x000000FFu}, Rgb(0x12, 0x34, 0x56), 0x00123456u, Rgb(0x12, 0x34, 0x56)},
    {"xbgr", {0x000000FFu, 0x0000FF00u, 0x00FF0000u}, Rgb(0x12, 0x34, 0x56), 0x00563412u, Rgb(0x12, 0x34, 0x56)},
    {"rgb565 white", {0xF800u, 0x07E0u, 0x001Fu}, Rgb(255, 255, 255), 0xFFFFu, Rgb(255, 255, 255)},
    {"rgb565 rounds", {0xF800u, 0x07E0u, 0x001Fu}, Rgb(128, 64, 0), (16u << 11) | (16u << 5), Rgb(132, 65, 0)},
    {"30-bit", {0x3FF00000u, 0x000FFC00u, 0x000003FFu}, Rgb(255, 0, 128), (1023u << 20) | 514u, Rgb(255, 0, 128)},
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.label; }

class PixelPackerTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelPackerTest, PacksAndUnpacks) {
    const FormatCase& c = GetParam();
    const PixelPacker packer(c.format);
    EXPECT_EQ(packer.Pack(c.colour), c.pixel);
    EXPECT_EQ(packer.Unpack(c.pixel), c.back);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelPackerTest, ::testing::ValuesIn(kFormats), testing::LabelName<FormatCase>);

}  // namespace
}  // namespace vermix
