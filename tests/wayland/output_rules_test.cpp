#include "output_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vermix::wayland {
namespace {

TEST(DamageBands, OneBoxPerBandHoldingEveryAreaThatStartsInIt) {
    const std::vector<Rect> areas = {
        {40, 3, 5, 5}, {2, 10, 4, 4}, {100, 20, 8, 30},  // band 0; the last reaches into band 1
        {0, 0, 0, 9},                                    // empty: no damage
        {7, 70, 2, 2},                                   // band 2, band 1 having none
    };
    const std::vector<Rect> expected = {{2, 3, 106, 47}, {7, 70, 2, 2}};
    EXPECT_EQ(DamageBands(areas, 32), expected);
    EXPECT_TRUE(DamageBands({}, 32).empty());
}

// A 3 x 2 frame of distinct colours, written in a given format: red in the
// first byte position the format names, and so on.
struct Frame {
    std::vector<std::uint32_t> words;
    CapturedFrame frame;
};

constexpr std::uint32_t Fourcc(const char (&c)[5]) {
    return static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
           (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24);
}

// Pixel (x, y) of the test frame as the output's own orientation holds it.
Colour Source(int x, int y) { return Rgb(static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 200); }

Frame MakeFrame(std::uint32_t format, std::uint32_t (*pack)(Colour), bool yInverted, int transform, int padding) {
    Frame f;
    const int width = 3, height = 2, strideWords = width + padding;
    f.words.assign(static_cast<std::size_t>(strideWords) * height, 0xDEADBEEFu);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.words[static_cast<std::size_t>(yInverted ? height - 1 - y : y) * strideWords + x] = pack(Source(x, y));
    f.frame = {reinterpret_cast<const std::uint8_t*>(f.words.data()), format, width, height, strideWords * 4,
               yInverted, transform};
    return f;
}

std::uint32_t PackXrgb(Colour c) { return 0xFF000000u | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c); }
std::uint32_t PackXbgr(Colour c) { return (BlueOf(c) << 16) | (GreenOf(c) << 8) | RedOf(c); }
std::uint32_t PackXrgb30(Colour c) {
    // 10 bits a channel: the 8-bit value and two more bits below it.
    return (std::uint32_t{RedOf(c)} << 22) | (std::uint32_t{GreenOf(c)} << 12) | (std::uint32_t{BlueOf(c)} << 2) | 3u;
}

TEST(PictureFromFrame, EveryFormatGivesTheSameColours) {
    struct Case {
        std::uint32_t format;
        std::uint32_t (*pack)(Colour);
    };
    const Case cases[] = {
        {0, PackXrgb},  // ARGB8888
        {1, PackXrgb},  // XRGB8888
        {Fourcc("XB24"), PackXbgr},
        {Fourcc("AB24"), PackXbgr},
        {Fourcc("XR30"), PackXrgb30},
    };
    for (const Case& c : cases) {
        for (const bool inverted : {false, true}) {
            const Frame f = MakeFrame(c.format, c.pack, inverted, 0, 2);
            const auto picture = PictureFromFrame(f.frame);
            ASSERT_TRUE(picture) << c.format;
            ASSERT_EQ(picture->width, 3);
            ASSERT_EQ(picture->height, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(picture->At(x, y), Source(x, y)) << c.format << " inverted " << inverted << " at " << x
                                                               << "," << y;
        }
    }
}

TEST(PictureFromFrame, TransformsTurnTheOutputsPictureUpright) {
    // The upright picture of the 3 x 2 source for each wl_output transform,
    // as (x, y) of the source, row after row: as a headless sway turns its
    // outputs and grim reads them back (the end-to-end tests check each).
    struct Case {
        int transform;
        int width, height;
        std::vector<std::pair<int, int>> from;
    };
    const Case cases[] = {
        {0, 3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {1, 2, 3, {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
        {2, 3, 2, {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {3, 2, 3, {{2, 0}, {2, 1}, {1, 0}, {1, 1}, {0, 0}, {0, 1}}},
        {4, 3, 2, {{2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}}},
        {5, 2, 3, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {6, 3, 2, {{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}}},
        {7, 2, 3, {{2, 1}, {2, 0}, {1, 1}, {1, 0}, {0, 1}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const Frame f = MakeFrame(1, PackXrgb, false, c.transform, 0);
        const auto picture = PictureFromFrame(f.frame);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, c.width) << c.transform;
        ASSERT_EQ(picture->height, c.height) << c.transform;
        for (std::size_t i = 0; i < c.from.size(); ++i)
            EXPECT_EQ(picture->pixels[i], Source(c.from[i].first, c.from[i].second))
                << "transform " << c.transform << " pixel " << i;
    }
}

TEST(PictureFromFrame, RefusesWhatItCannotRead) {
    Frame f = MakeFrame(1, PackXrgb, false, 0, 0);
    CapturedFrame rgb565 = f.frame;
    rgb565.format = Fourcc("RG16");
    EXPECT_FALSE(PictureFromFrame(rgb565));
    CapturedFrame shortRows = f.frame;
    shortRows.stride = 8;  // less than three pixels a row
    EXPECT_FALSE(PictureFromFrame(shortRows));
    CapturedFrame empty = f.frame;
    empty.height = 0;
    EXPECT_FALSE(PictureFromFrame(empty));
}

}  // namespace
}  // namespace vermix::wayland
