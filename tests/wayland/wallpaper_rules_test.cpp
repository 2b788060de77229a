// GNOME's wallpaper as vermix-wayland shows it on an output: each
// placement's area, the colour around and under the image, and the
// scaling, on pictures small enough to check by hand.
#include <gtest/gtest.h>

#include "wallpaper_rules.h"

namespace vermix::wayland {
namespace {

// Packs the four channels into one word, alpha in the top byte, the layout the argb vectors of
// WallpaperImage hold in these tests.
constexpr std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// An opaque image whose pixel (x, y) is red x, green y.
WallpaperImage Ramp(int width, int height) {
    // Pixels are appended row by row, so pixel (x, y) is at index y * width + x; coordinates above
    // 255 would wrap in the casts, and the sizes used here stay below that.
    WallpaperImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.argb.push_back(Argb(255, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0));
    return image;
}

// Compares all four fields; the check below prints the fields itself on failure.
bool operator==(const PixelArea& a, const PixelArea& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

TEST(WallpaperRules, EachPlacementPutsTheImageWhereGnomeDoes) {
    struct Case {
        const char* what;
        Placement placement;
        int imageWidth, imageHeight;
        PixelArea monitor;
        int screenWidth, screenHeight;
        std::optional<PixelArea> expected;
    };
    // The screen is 1824 x 768: the first monitor is 1024 wide at x 0 and the second 800 wide at x
    // 1024; areas come back relative to the monitor.
    const PixelArea first{0, 0, 1024, 768};
    const PixelArea second{1024, 0, 800, 600};
    // Centered: (1024 - 300) / 2 = 362 and (768 - 101) / 2 = 333.5, expected as 334. Scaled 400 x
    // 100 fits the width at 2.56 times, 256 high, (768 - 256) / 2 = 256 down. Zoom 400 x 100 fills
    // the height at 7.68 times, 3072 wide, (1024 - 3072) / 2 = -1024. Spanned starts at -1024 on
    // the second monitor; the tile is centred on the screen at (1824 - 100) / 2 = 862, less the
    // monitor's 1024.
    const Case cases[] = {
        {"stretched fills the monitor", Placement::Stretched, 300, 100, first, 1824, 768, PixelArea{0, 0, 1024, 768}},
        {"centered keeps its size", Placement::Centered, 300, 101, first, 1824, 768, PixelArea{362, 334, 300, 101}},
        {"centered, larger than the monitor", Placement::Centered, 2000, 1000, second, 1824, 768,
         PixelArea{-600, -200, 2000, 1000}},
        {"scaled, wide: full width", Placement::Scaled, 400, 100, first, 1824, 768, PixelArea{0, 256, 1024, 256}},
        {"scaled, tall: full height", Placement::Scaled, 100, 400, first, 1824, 768, PixelArea{416, 0, 192, 768}},
        {"zoom, wide: full height", Placement::Zoom, 400, 100, first, 1824, 768, PixelArea{-1024, 0, 3072, 768}},
        {"zoom, tall: full width", Placement::Zoom, 100, 400, first, 1824, 768, PixelArea{0, -1664, 1024, 4096}},
        {"zoom, the monitor's own shape", Placement::Zoom, 2048, 1536, first, 1824, 768, PixelArea{0, 0, 1024, 768}},
        {"spanned over the screen, second monitor", Placement::Spanned, 50, 50, second, 1824, 768,
         PixelArea{-1024, 0, 1824, 768}},
        {"tiles centred on the screen", Placement::Wallpaper, 100, 100, second, 1824, 768,
         PixelArea{862 - 1024, 334, 100, 100}},
    };
    for (const Case& c : cases) {
        const auto area = ImageArea(c.placement, c.imageWidth, c.imageHeight, c.monitor, c.screenWidth,
                                    c.screenHeight);
        ASSERT_EQ(area.has_value(), c.expected.has_value()) << c.what;
        EXPECT_TRUE(*area == *c.expected) << c.what << ": " << area->x << "," << area->y << " " << area->width
                                          << "x" << area->height;
    }
    // No placement gives no area, and neither does an image with zero width.
    EXPECT_FALSE(ImageArea(Placement::None, 10, 10, first, 1024, 768));
    EXPECT_FALSE(ImageArea(Placement::Zoom, 0, 10, first, 1024, 768));
}

// With image and monitor both 64 x 48, every placement is expected to copy each pixel unchanged;
// every fifth column of every seventh row is sampled.
TEST(WallpaperRules, AnImageOfTheMonitorsSizeIsShownPixelForPixel) {
    const WallpaperImage image = Ramp(64, 48);
    for (const Placement placement : {Placement::Zoom, Placement::Scaled, Placement::Stretched, Placement::Centered,
                                      Placement::Spanned, Placement::Wallpaper}) {
        // `{placement}` leaves shading and colours at their defaults.
        const linux_saver::Picture p = PlaceWallpaper(image, {placement}, {0, 0, 64, 48}, 64, 48);
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 48);
        for (int y = 0; y < 48; y += 7)
            for (int x = 0; x < 64; x += 5)
                ASSERT_EQ(p.At(x, y), Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0))
                    << static_cast<int>(placement) << " at " << x << "," << y;
    }
}

TEST(WallpaperRules, TheColourShowsAroundACentredImageAndUnderItsAlpha) {
    // The second pixel is white at alpha 128.
    WallpaperImage image{2, 1, {Argb(255, 200, 100, 0), Argb(128, 255, 255, 255)}};
    const WallpaperLook look{Placement::Centered, Shading::Solid, Rgb(0, 0, 100), Rgb(0, 0, 0)};
    // Centred on 6 x 3, the 2 x 1 image lands at x (6 - 2) / 2 = 2, y (3 - 1) / 2 = 1, covering
    // (2, 1) and (3, 1); every other pixel shows the primary colour.
    const linux_saver::Picture p = PlaceWallpaper(image, look, {0, 0, 6, 3}, 6, 3);
    EXPECT_EQ(p.At(0, 0), Rgb(0, 0, 100));
    EXPECT_EQ(p.At(2, 1), Rgb(200, 100, 0));
    // Half white over the blue: 128/255 of 255, and the rest of the blue.
    EXPECT_EQ(p.At(3, 1), Rgb(128, 128, 178));
    EXPECT_EQ(p.At(4, 1), Rgb(0, 0, 100));
    EXPECT_EQ(p.At(2, 2), Rgb(0, 0, 100));
}

TEST(WallpaperRules, ShadingRunsFromThePrimaryColourToTheSecondary) {
    const WallpaperLook down{Placement::None, Shading::Vertical, Rgb(0, 0, 0), Rgb(200, 100, 40)};
    // With Placement::None and an empty image only the shading shows.
    const linux_saver::Picture v = PlaceWallpaper({}, down, {0, 0, 3, 8}, 3, 8);
    EXPECT_EQ(v.At(1, 0), Rgb(0, 0, 0));       // the first quarter: the primary colour
    // Row 1: (1.5 / 8) * 2 - 0.5 = -0.125, held at 0, so still the primary.
    EXPECT_EQ(v.At(1, 1), Rgb(0, 0, 0));
    EXPECT_EQ(v.At(1, 4), Rgb(125, 63, 25));   // (4.5 / 8) * 2 - 0.5 = 0.625 of the way
    // Row 7: (7.5 / 8) * 2 - 0.5 = 1.375, held at 1.
    EXPECT_EQ(v.At(2, 7), Rgb(200, 100, 40));  // the last quarter: the secondary
    WallpaperLook across = down;
    across.shading = Shading::Horizontal;
    // Horizontal shading runs along x, so column 0 has the primary and column 7 the secondary
    // whatever the row.
    const linux_saver::Picture h = PlaceWallpaper({}, across, {0, 0, 8, 2}, 8, 2);
    EXPECT_EQ(h.At(0, 1), Rgb(0, 0, 0));
    EXPECT_EQ(h.At(7, 0), Rgb(200, 100, 40));
    WallpaperLook solid = down;
    solid.shading = Shading::Solid;
    // Solid shading uses the primary alone, even at the far corner.
    EXPECT_EQ(PlaceWallpaper({}, solid, {0, 0, 4, 4}, 4, 4).At(3, 3), Rgb(0, 0, 0));
}

TEST(WallpaperRules, ShrinkingAveragesAndEnlargingBlends) {
    // Four columns shrunk into two: each takes the mean of its pair.
    const WallpaperImage wide{4, 1, {Argb(255, 0, 0, 0), Argb(255, 100, 0, 0), Argb(255, 200, 0, 0),
                                     Argb(255, 250, 0, 0)}};
    // The pairs (0, 100) and (200, 250) average to 50 and 225.
    const linux_saver::Picture shrunk = PlaceWallpaper(wide, {Placement::Stretched}, {0, 0, 2, 1}, 2, 1);
    EXPECT_EQ(shrunk.At(0, 0), Rgb(50, 0, 0));
    EXPECT_EQ(shrunk.At(1, 0), Rgb(225, 0, 0));
    // Two columns stretched over four: the outer ones keep the edge pixels,
    // the inner ones blend a quarter and three quarters.
    const WallpaperImage narrow{2, 1, {Argb(255, 0, 0, 0), Argb(255, 200, 0, 0)}};
    const linux_saver::Picture grown = PlaceWallpaper(narrow, {Placement::Stretched}, {0, 0, 4, 1}, 4, 1);
    EXPECT_EQ(grown.At(0, 0), Rgb(0, 0, 0));
    // 0.75 * 0 + 0.25 * 200 = 50, and the next column 0.25 * 0 + 0.75 * 200 = 150.
    EXPECT_EQ(grown.At(1, 0), Rgb(50, 0, 0));
    EXPECT_EQ(grown.At(2, 0), Rgb(150, 0, 0));
    EXPECT_EQ(grown.At(3, 0), Rgb(200, 0, 0));
}

TEST(WallpaperRules, TilesRepeatFromTheScreensCentre) {
    const WallpaperImage tile = Ramp(4, 4);
    // Screen 10 wide: the centred tile starts at 3; a monitor from x = 8 on
    // sees column (8 - 3) mod 4 = 1 first.
    const linux_saver::Picture p = PlaceWallpaper(tile, {Placement::Wallpaper}, {8, 0, 2, 4}, 10, 4);
    EXPECT_EQ(p.At(0, 0), Rgb(1, 0, 0));
    // Monitor column 1 is screen x 9, tile column (9 - 3) mod 4 = 2; screen and tile are both 4
    // high, so row 3 stays row 3.
    EXPECT_EQ(p.At(1, 3), Rgb(2, 3, 0));
}

TEST(WallpaperRules, AFadeLaysTheNextPictureOverWithItsProgress) {
    linux_saver::Picture from{2, 1, {Rgb(0, 0, 0), Rgb(200, 100, 10)}};
    linux_saver::Picture to{2, 1, {Rgb(255, 255, 255), Rgb(0, 100, 30)}};
    // A quarter of the way: 0 + 0.25 * 255 = 63.75, shown as 64; 200 + 0.25 * (0 - 200) = 150 and
    // 10 + 0.25 * 20 = 15.
    const linux_saver::Picture quarter = Fade(from, to, 0.25);
    EXPECT_EQ(quarter.At(0, 0), Rgb(64, 64, 64));
    EXPECT_EQ(quarter.At(1, 0), Rgb(150, 100, 15));
    // Progress 0 and 1 give the end pictures exactly.
    EXPECT_EQ(Fade(from, to, 0).pixels, from.pixels);
    EXPECT_EQ(Fade(from, to, 1).pixels, to.pixels);
    linux_saver::Picture other{1, 1, {Rgb(1, 2, 3)}};
    EXPECT_EQ(Fade(from, other, 0.5).pixels, from.pixels) << "pictures of two sizes: the first stays";
}

// Names match only in GSettings' lower case, so "Zoom" and an empty shading name are refused.
TEST(WallpaperRules, NamesAndColoursAsGSettingsHoldThem) {
    EXPECT_EQ(PlacementNamed("zoom"), Placement::Zoom);
    EXPECT_EQ(PlacementNamed("spanned"), Placement::Spanned);
    EXPECT_EQ(PlacementNamed("none"), Placement::None);
    EXPECT_FALSE(PlacementNamed("Zoom"));
    EXPECT_EQ(ShadingNamed("vertical"), Shading::Vertical);
    EXPECT_FALSE(ShadingNamed(""));
    EXPECT_EQ(ParseHexColour("#023c88"), Rgb(0x02, 0x3c, 0x88));
    // Three digits each stand for a doubled digit, in either case: f, A, 0 become ff, aa, 00.
    EXPECT_EQ(ParseHexColour("#fA0"), Rgb(0xff, 0xaa, 0x00));
    // Twelve digits carry 16 bits a channel, of which the top byte is kept: ffff, 8080, 0000.
    EXPECT_EQ(ParseHexColour("#ffff80800000"), Rgb(0xff, 0x80, 0x00));
    // Refused: empty, a lone #, no #, five digits, a non-hex digit and a colour name.
    for (const char* bad : {"", "#", "023c88", "#023c8", "#gg0000", "black"}) EXPECT_FALSE(ParseHexColour(bad)) << bad;
}

}  // namespace
}  // namespace vermix::wayland
