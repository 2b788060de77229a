// GNOME's timed and sized wallpapers as vermix-wayland reads them: which
// size suits an output, which slide (or fade) a time falls in, and the
// start time read as local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "slideshow_rules.h"

namespace vermix::wayland {
namespace {

// The sizes of desktop-base's description, in its order.
const std::vector<SizedFile> kDebianSizes = {
    {1920, 1080, "1920x1080.svg"}, {1920, 1200, "1920x1200.svg"}, {1280, 1024, "1280x1024.svg"},
    {1024, 768, "1024x768.svg"},   {2560, 1440, "2560x1440.svg"}, {800, 600, "800x600-copy.svg"},
    {800, 600, "800x600.svg"},
};

// For 1280 x 720, both 1920 x 1080 and 2560 x 1440 are 16:9 and larger, and the narrower 1920 is
// expected; for 3840 x 2400 no entry is as large, and 1920 x 1200 is the only 16:10 one.
TEST(SlideshowRules, TheSizeNearestTheOutputIsTaken) {
    struct Case {
        const char* what;
        int width, height;
        const char* expected;
    };
    const Case cases[] = {
        {"its own size", 1920, 1080, "1920x1080.svg"},
        {"its own shape, larger first", 1280, 720, "1920x1080.svg"},
        {"a larger one of its shape, nearest in width", 1024, 768, "1024x768.svg"},
        {"of two equal, the last in the file", 800, 600, "800x600.svg"},
        {"none as large: the nearest shape of all", 3840, 2400, "1920x1200.svg"},
        {"none as large, 16:9", 3840, 2160, "2560x1440.svg"},
        {"a tall output", 768, 1024, "1280x1024.svg"},
    };
    for (const Case& c : cases) {
        const SizedFile* size = NearestSize(kDebianSizes, c.width, c.height);
        ASSERT_NE(size, nullptr) << c.what;
        EXPECT_EQ(size->path, c.expected) << c.what;
    }
    // A picture given without sizes, and sizes naming no file.
    const std::vector<SizedFile> plain = {{-1, -1, "plain.png"}};
    // An entry with the -1 sizes of an unsized picture is still taken when it is the only one.
    EXPECT_EQ(NearestSize(plain, 1024, 768)->path, "plain.png");
    // The exact 1024 x 768 match is passed over because it names no file, leaving the 0 x 0 entry.
    const std::vector<SizedFile> unnamed = {{1024, 768, ""}, {0, 0, "no-shape.png"}};
    EXPECT_EQ(NearestSize(unnamed, 1024, 768)->path, "no-shape.png");
    // An empty list gives null rather than a pick.
    EXPECT_EQ(NearestSize({}, 1024, 768), nullptr);
}

// Both helpers give unsized (-1 x -1) pictures; a fade differs from a still only by having a `to`.
Slide Still(double seconds, const char* path) { return {seconds, {{-1, -1, path}}, {}}; }
Slide Fade(double seconds, const char* from, const char* to) { return {seconds, {{-1, -1, from}}, {{-1, -1, to}}}; }

// One round lasts 100 + 20 + 60 + 20 = 200 seconds, starting at 1000 and repeating in both
// directions.
TEST(SlideshowRules, TheSlideOfTheTimeRepeatingFromTheStart) {
    // A day in four parts, as gnome-backgrounds' timed wallpapers are.
    Slideshow day;
    day.slides = {Still(100, "morning"), Fade(20, "morning", "evening"), Still(60, "evening"),
                  Fade(20, "evening", "morning")};
    const double start = 1000;
    struct Case {
        const char* what;
        double now;
        const char* from;
        const char* to;
        double progress;
    };
    // 1105 is 5 seconds into the 20-second fade starting at 100, so 0.25; 1190 is 10 into the last
    // fade, 0.5; 990 is -10, which wraps to 190 of the round; 1000 - 200030 wraps to 170, inside
    // the evening still that runs from 120 to 180.
    const Case cases[] = {
        {"at the start", 1000, "morning", "", 0},
        {"within the first", 1099.5, "morning", "", 0},
        {"a quarter into the fade", 1105, "morning", "evening", 0.25},
        {"the fade's end is the next slide", 1120, "evening", "", 0},
        {"the last fade", 1190, "evening", "morning", 0.5},
        {"the next round", 1000 + 200 * 7 + 50, "morning", "", 0},
        {"before the start, counted back from the round's end", 1000 - 10, "evening", "morning", 0.5},
        {"long before", 1000 - 200 * 1000 - 30, "evening", "", 0},
    };
    for (const Case& c : cases) {
        // The output size matters only for sized pictures, and these slides have none.
        const auto showing = ShowingAt(day, start, c.now, 1024, 768);
        ASSERT_TRUE(showing) << c.what;
        EXPECT_EQ(showing->from, c.from) << c.what;
        EXPECT_EQ(showing->to, c.to) << c.what;
        // Still slides are expected with an empty `to` and progress 0.
        EXPECT_DOUBLE_EQ(showing->progress, c.progress) << c.what;
    }
}

TEST(SlideshowRules, ShowsThatCannotBeTimedStayOnAPicture) {
    Slideshow lone;
    lone.slides = {Still(5, "only")};
    EXPECT_EQ(ShowingAt(lone, 0, 1e9, 10, 10)->from, "only") << "a lone slide never ends";
    Slideshow zero;
    // No slide has a positive duration, so the round has no length and the first slide is
    // expected.
    zero.slides = {Still(0, "first"), Still(-3, "second")};
    EXPECT_EQ(ShowingAt(zero, 0, 12345, 10, 10)->from, "first") << "no duration at all";
    Slideshow skip;
    // At 3 seconds the zero-length slide is skipped, so the 10-second one shows.
    skip.slides = {Still(0, "never"), Still(10, "always")};
    EXPECT_EQ(ShowingAt(skip, 0, 3, 10, 10)->from, "always") << "a slide of no time is never shown";
    Slideshow nameless;
    // A slide with no `from` pictures gives no result, as does a show with no slides.
    nameless.slides = {{10, {}, {}}};
    EXPECT_FALSE(ShowingAt(nameless, 0, 3, 10, 10)) << "a slide without a picture";
    EXPECT_FALSE(ShowingAt(Slideshow{}, 0, 3, 10, 10));
    // Each output takes its own size of the picture.
    Slideshow sized;
    // One slide with two sizes: the output's size picks which name `from` holds.
    sized.slides = {{10, {{1024, 768, "large"}, {800, 600, "small"}}, {}}};
    EXPECT_EQ(ShowingAt(sized, 0, 3, 1024, 768)->from, "large");
    EXPECT_EQ(ShowingAt(sized, 0, 3, 800, 600)->from, "small");
}

// StartSeconds reads through the process's TZ, so each zone is set and tzset called, and
// afterwards the old value is put back (or TZ unset) so later tests see the zone they started
// with.
TEST(SlideshowRules, TheStartIsLocalTime) {
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // Midnight of 2009-08-04 in UTC is 1249344000 seconds after the epoch.
    EXPECT_DOUBLE_EQ(StartSeconds({2009, 8, 4, 0, 0, 0}), 1249344000.0);
    // An all-zero start is expected to give 0.
    EXPECT_DOUBLE_EQ(StartSeconds(StartTime{}), 0.0);
    // Central Europe in summer: two hours ahead of UTC.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 02:00 in summer CEST is the same instant as 00:00 UTC, so the same number comes back.
    EXPECT_DOUBLE_EQ(StartSeconds({2009, 8, 4, 2, 0, 0}), 1249344000.0);
    if (before) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace vermix::wayland
