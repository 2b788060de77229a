/*
 * Checks FieldBackground, which builds the starting pixels for a field of a given size and screen
 * position. It takes the part of the screen picture under the window and leaves black wherever the
 * window lies beyond the picture. A small preview field shows the whole picture scaled. The field
 * is all black when asked for black or when there is no picture.
 */
#include "background.h"

#include <gtest/gtest.h>

namespace vermix::linux_saver {
namespace {

// A screen whose every pixel tells where it is: red x, green y.
Picture Screen(int width, int height) {
    // Red is x and green is y, each truncated to a byte, and blue is 1, so every picture pixel
    // differs from the black (blue 0) used off the picture.
    Picture p{width, height, std::vector<Colour>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels[static_cast<std::size_t>(y) * width + x] =
                Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1);
    return p;
}

Colour At(const std::vector<Colour>& field, int width, int x, int y) {
    // Fields are row-major, width pixels to a row.
    return field[static_cast<std::size_t>(y) * width + x];
}

TEST(FieldBackground, TakesThePartOfTheScreenUnderTheWindow) {
    const Picture screen = Screen(800, 250);
    const auto field = FieldBackground(screen, 400, 100, 30, 20, false);
    ASSERT_EQ(field.size(), 400u * 100u);
    EXPECT_EQ(At(field, 400, 0, 0), Rgb(30, 20, 1));
    // Field (399, 99) lies over screen (429, 119); the red byte wraps 429 to 173, which is why the
    // expected value uses the same cast.
    EXPECT_EQ(At(field, 400, 399, 99), Rgb(static_cast<std::uint8_t>(429), 119, 1));
}

TEST(FieldBackground, WhatLiesOffTheScreenIsBlack) {
    const Picture screen = Screen(500, 200);
    const auto field = FieldBackground(screen, 400, 100, 300, 150, false);
    // With the window at (300, 150) over a 500 x 200 screen, field (199, 49) is the screen's last
    // pixel, its red 499 wrapped to 243.
    EXPECT_EQ(At(field, 400, 199, 49), Rgb(243, 199, 1));  // screen (499, 199)
    EXPECT_EQ(At(field, 400, 200, 0), Rgb(0, 0, 0));        // right of the screen
    EXPECT_EQ(At(field, 400, 0, 50), Rgb(0, 0, 0));         // below it
    const auto leftOf = FieldBackground(screen, 400, 100, -10, -5, false);
    EXPECT_EQ(At(leftOf, 400, 9, 4), Rgb(0, 0, 0));
    // With the window at (-10, -5), field (10, 5) is screen (0, 0), the first pixel with blue 1.
    EXPECT_EQ(At(leftOf, 400, 10, 5), Rgb(0, 0, 1));
}

TEST(FieldBackground, APreviewShowsTheWholeScreenShrunk) {
    const Picture screen = Screen(1000, 200);
    const auto field = FieldBackground(screen, 100, 20, 500, 500, false);  // the place does not matter
    // Field pixel x takes screen pixel under its centre: 10x + 5.
    EXPECT_EQ(At(field, 100, 0, 0), Rgb(5, 5, 1));
    EXPECT_EQ(At(field, 100, 99, 19), Rgb(static_cast<std::uint8_t>(995), 195, 1));
    EXPECT_EQ(At(field, 100, 42, 7), Rgb(static_cast<std::uint8_t>(425), 75, 1));
}

TEST(FieldBackground, APreviewLargerThanThePictureRepeatsPixels) {
    const auto field = FieldBackground(Screen(2, 2), 4, 4, 0, 0, false);
    // Each pixel of the 2 x 2 picture covers a 2 x 2 block of the field: (1, 1) takes (0, 0), and
    // (2, 1) takes (1, 0).
    EXPECT_EQ(At(field, 4, 1, 1), Rgb(0, 0, 1));
    EXPECT_EQ(At(field, 4, 2, 1), Rgb(1, 0, 1));
    EXPECT_EQ(At(field, 4, 3, 3), Rgb(1, 1, 1));
}

TEST(FieldBackground, BlackWhenAskedOrWithoutAPicture) {
    // Covers both a full-size and a preview-size field with no picture.
    for (const auto& field : {FieldBackground(Screen(500, 500), 400, 300, 0, 0, true),
                              FieldBackground(Picture{}, 400, 300, 0, 0, false),
                              FieldBackground(Picture{}, 100, 50, 0, 0, false)}) {
        ASSERT_FALSE(field.empty());
        for (Colour c : field) ASSERT_EQ(c, Rgb(0, 0, 0));
    }
}

}  // namespace
}  // namespace vermix::linux_saver
