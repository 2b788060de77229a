// What the animation may rely on from any surface it draws on, checked over
// each surface as its front end makes it: writes show at once exactly where
// aimed, reads give the clean background, and anything outside the field is
// dropped on writing and reads as the invalid colour.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "core/change_surface.h"
#include "core/colour.h"
#include "core/surface.h"

namespace vermix {
namespace {

// An image of its own (vermix-render).
struct OwnImage {
    OwnImage(int width, int height, std::vector<Colour> background) : surface(width, height, std::move(background)) {
        surface.ShowBackground();
    }
    bool OutsideUntouched() const { return true; }  // nothing lies outside it
    ChangeTrackingSurface surface;
};

// An image the front end owns, rows padded as DIB sections and X images may
// be, in the given channel layout; the padding must stay as it was.
template <std::uint32_t RedMask, std::uint32_t BlueMask>
struct PaddedImage {
    static constexpr int kPadding = 5;
    static constexpr std::uint32_t kFill = 0xDEADBEEFu;
    PaddedImage(int width, int height, std::vector<Colour> background)
        : stride(width + kPadding),
          pixels(static_cast<std::size_t>(stride) * height + kPadding, kFill),
          surface(PixelBuffer{pixels.data(), stride, width, height}, PixelFormat{RedMask, 0x0000FF00u, BlueMask},
                  std::move(background)) {
        surface.ShowBackground();
    }
    bool OutsideUntouched() const {
        for (int y = 0; y < surface.Height(); ++y)
            for (int x = surface.Width(); x < stride; ++x)
                if (pixels[static_cast<std::size_t>(y) * stride + x] != kFill) return false;
        for (std::size_t i = static_cast<std::size_t>(stride) * surface.Height(); i < pixels.size(); ++i)
            if (pixels[i] != kFill) return false;
        return true;
    }
    int stride;
    std::vector<std::uint32_t> pixels;
    ChangeTrackingSurface surface;
};
using WindowsDib = PaddedImage<0x00FF0000u, 0x000000FFu>;  // also the usual X visual
using BgrVisual = PaddedImage<0x000000FFu, 0x00FF0000u>;

template <typename Made>
class SurfaceContract : public ::testing::Test {
protected:
    static constexpr int kWidth = 40, kHeight = 30;
    static Colour Background(int x, int y) {
        return Rgb(static_cast<std::uint8_t>(3 * x), static_cast<std::uint8_t>(5 * y), static_cast<std::uint8_t>(x ^ y));
    }
    static std::unique_ptr<Made> Make(int width = kWidth, int height = kHeight) {
        std::vector<Colour> background;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) background.push_back(Background(x, y));
        return std::make_unique<Made>(width, height, std::move(background));
    }
    static std::vector<Colour> Visible(const Made& made) {
        std::vector<Colour> colours;
        for (int y = 0; y < made.surface.Height(); ++y)
            for (int x = 0; x < made.surface.Width(); ++x) colours.push_back(made.surface.VisibleAt(x, y));
        return colours;
    }
};

using Surfaces = ::testing::Types<OwnImage, WindowsDib, BgrVisual>;
struct SurfaceNames {
    template <typename T>
    static std::string GetName(int) {
        if (std::is_same_v<T, OwnImage>) return "OwnImage";
        if (std::is_same_v<T, WindowsDib>) return "WindowsDib";
        return "BgrVisual";
    }
};
TYPED_TEST_SUITE(SurfaceContract, Surfaces, SurfaceNames);

TYPED_TEST(SurfaceContract, ShowsAndReadsTheBackgroundItWasGiven) {
    const auto made = this->Make();
    PixelSurface& surface = made->surface;
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {17, 11}}) {
        EXPECT_EQ(made->surface.VisibleAt(x, y), this->Background(x, y)) << x << "," << y;
        EXPECT_EQ(surface.ReadBackground(x, y), this->Background(x, y)) << x << "," << y;
    }
}

TYPED_TEST(SurfaceContract, AWriteShowsAtOnceWhereAimedAndLeavesTheBackgroundClean) {
    const auto made = this->Make();
    PixelSurface& surface = made->surface;
    std::vector<Colour> expected = this->Visible(*made);
    struct Write {
        int x, y;
        Colour colour, shown;
    };
    // Palette-relative colours show as their plain colour.
    for (const Write& w : {Write{0, 0, Rgb(1, 2, 3), Rgb(1, 2, 3)}, Write{39, 29, kHeadWhite, Rgb(255, 255, 255)},
                           Write{20, 15, kBodyCream, Rgb(255, 240, 192)}, Write{21, 15, kUnderBrown, Rgb(128, 64, 0)},
                           Write{20, 15, Rgb(9, 8, 7), Rgb(9, 8, 7)}}) {
        surface.WritePixel(w.x, w.y, w.colour);
        expected[static_cast<std::size_t>(w.y) * this->kWidth + w.x] = w.shown;
        ASSERT_EQ(this->Visible(*made), expected) << "after writing " << w.x << "," << w.y;
        EXPECT_EQ(surface.ReadBackground(w.x, w.y), this->Background(w.x, w.y)) << "the background is kept clean";
    }
    EXPECT_TRUE(made->OutsideUntouched());
}

TYPED_TEST(SurfaceContract, OutsideWritesAreDroppedAndReadsInvalid) {
    // The step reaches one column right of the field and two rows below it;
    // any other point outside must be as harmless.
    const auto made = this->Make();
    PixelSurface& surface = made->surface;
    const std::vector<Colour> before = this->Visible(*made);
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {40, 0}, {0, 30}, {40, 30}, {40, 31}, {39, 31}, {-1, -1},
                        {INT_MIN, 5}, {5, INT_MAX}, {INT_MAX, INT_MAX}}) {
        for (Colour colour : {Rgb(255, 255, 255), kInvalidColour}) surface.WritePixel(x, y, colour);
        EXPECT_EQ(surface.ReadBackground(x, y), kInvalidColour) << x << "," << y;
    }
    EXPECT_EQ(this->Visible(*made), before);
    EXPECT_TRUE(made->OutsideUntouched());
}

TYPED_TEST(SurfaceContract, APrefetchChangesNothingWhereverItPoints) {
    const auto made = this->Make();
    PixelSurface& surface = made->surface;
    const std::vector<Colour> before = this->Visible(*made);
    for (auto [x, y] : {std::pair{0, 0}, {20, 15}, {39, 29}, {39, 28}, {0, 1}, {40, 30}, {-1, -1}, {INT_MIN, INT_MIN},
                        {INT_MAX, INT_MAX}, {5, INT_MAX}, {INT_MAX, 5}})
        surface.Prefetch(x, y);
    EXPECT_EQ(this->Visible(*made), before);
    EXPECT_TRUE(made->surface.TakeChanges().empty());
    EXPECT_TRUE(made->OutsideUntouched());
}

TYPED_TEST(SurfaceContract, AnEmptyFieldHasNothingInside) {
    for (auto [width, height] : {std::pair{0, 0}, {0, 10}, {10, 0}}) {
        const auto made = this->Make(width, height);
        PixelSurface& surface = made->surface;
        for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {0, 10}, {10, 0}, {-1, -1}}) {
            surface.Prefetch(x, y);
            surface.WritePixel(x, y, Rgb(255, 255, 255));
            EXPECT_EQ(surface.ReadBackground(x, y), kInvalidColour) << width << "x" << height << " at " << x << "," << y;
        }
        EXPECT_TRUE(made->OutsideUntouched());
    }
}

}  // namespace
}  // namespace vermix
