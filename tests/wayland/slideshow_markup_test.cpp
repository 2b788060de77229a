// GNOME's background descriptions read as GNOME reads them: Debian's
// sized wallpaper, a timed show with fades, names relative to the file's
// folder, and the files that are not descriptions at all.
#include <gtest/gtest.h>

#include "slideshow_markup.h"

namespace vermix::wayland {
namespace {

// The shape of desktop-base's gnome-background.xml.
constexpr const char* kSized = R"(<?xml version="1.0" encoding="UTF-8"?>
<background>
  <starttime>
    <year>2011</year> <month>11</month> <day>24</day>
    <hour>7</hour> <minute>00</minute> <second>00</second>
  </starttime>
<!-- This animation will start at 7 AM. -->
  <static>
    <duration>8640000000.0</duration>
    <file>
      <size width="1920" height="1080">/usr/share/theme/1920x1080.svg</size>
      <size width="1024" height="768">
        /usr/share/theme/1024x768.svg
      </size>
    </file>
  </static>
</background>
)";

// The shape of gnome-backgrounds' timed wallpapers.
constexpr const char* kTimed = R"(<background>
  <starttime><year>2009</year><month>08</month><day>04</day><hour>00</hour><minute>00</minute><second>00</second></starttime>
  <static><duration>1795.0</duration><file>day.jpg</file></static>
  <transition type="overlay"><duration>5.0</duration><from>day.jpg</from><to>/abs/night.jpg</to></transition>
  <static><duration>1800</duration><file>night.jpg</file></static>
  <transition><duration>5</duration>
    <from><size width="800" height="600">a.jpg</size></from>
    <to><size width="800" height="600">b.jpg</size><size width="1024" height="768">c.jpg</size></to>
  </transition>
</background>)";

// Every name in kSized is absolute, so the folder argument is expected to leave the paths as
// written; `why` is printed only when reading fails.
TEST(SlideshowMarkup, ReadsDebiansSizedWallpaper) {
    std::string why;
    const auto show = ReadSlideshow(kSized, "/ignored", why);
    ASSERT_TRUE(show) << why;
    EXPECT_EQ(show->start.year, 2011);
    EXPECT_EQ(show->start.month, 11);
    EXPECT_EQ(show->start.day, 24);
    EXPECT_EQ(show->start.hour, 7);
    // The one <static> gives one slide, and its two <size> elements become two entries of `from`,
    // kept in the file's order.
    ASSERT_EQ(show->slides.size(), 1u);
    const Slide& slide = show->slides[0];
    // The duration is beyond a 32-bit int's range, and the slide is expected to keep it exactly as
    // a double.
    EXPECT_DOUBLE_EQ(slide.seconds, 8640000000.0);
    ASSERT_EQ(slide.from.size(), 2u);
    EXPECT_EQ(slide.from[0].width, 1920);
    EXPECT_EQ(slide.from[0].height, 1080);
    EXPECT_EQ(slide.from[0].path, "/usr/share/theme/1920x1080.svg");
    EXPECT_EQ(slide.from[1].path, "/usr/share/theme/1024x768.svg") << "the blanks around a name are not part of it";
    // A still slide has nothing to fade to, so its `to` stays empty.
    EXPECT_TRUE(slide.to.empty());
}

// Relative names are joined to the folder given, here "/shows", while an absolute one such as
// "/abs/night.jpg" stays as written.
TEST(SlideshowMarkup, ReadsATimedShowWithFades) {
    std::string why;
    const auto show = ReadSlideshow(kTimed, "/shows", why);
    ASSERT_TRUE(show) << why;
    EXPECT_EQ(show->start.year, 2009);
    // The month written "08" reads as 8, in decimal.
    EXPECT_EQ(show->start.month, 8);
    // Two statics and two transitions make four slides in document order; a transition is a slide
    // whose `to` is filled.
    ASSERT_EQ(show->slides.size(), 4u);
    const auto& s = show->slides;
    EXPECT_DOUBLE_EQ(s[0].seconds, 1795);
    ASSERT_EQ(s[0].from.size(), 1u);
    EXPECT_EQ(s[0].from[0].path, "/shows/day.jpg");
    EXPECT_EQ(s[0].from[0].width, -1);
    EXPECT_TRUE(s[0].to.empty());
    EXPECT_DOUBLE_EQ(s[1].seconds, 5);
    EXPECT_EQ(s[1].from[0].path, "/shows/day.jpg");
    ASSERT_EQ(s[1].to.size(), 1u);
    EXPECT_EQ(s[1].to[0].path, "/abs/night.jpg");
    // The last transition has one source size and two target sizes; the second target, c.jpg,
    // keeps its 1024 width and gains the folder.
    ASSERT_EQ(s[3].from.size(), 1u);
    ASSERT_EQ(s[3].to.size(), 2u);
    EXPECT_EQ(s[3].to[1].path, "/shows/c.jpg");
    EXPECT_EQ(s[3].to[1].width, 1024);
}

// None of these is a finished <background> description: nothing at all, plain text, an unclosed
// root, a root with no slides, another root element, and tags closed out of order.
TEST(SlideshowMarkup, WhatIsNoDescriptionIsRefusedWithAReason) {
    const char* refused[] = {
        "",
        "not markup at all",
        "<background><static><duration>5</duration><file>a.png</file></static>",
        "<background></background>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><static><file>a.png</file></static></svg>",
        "<background><static><file>a.png</static></file></background>",
    };
    for (const char* text : refused) {
        std::string why;
        EXPECT_FALSE(ReadSlideshow(text, "", why)) << text;
        // Refusing is not enough: a reason must be left in `why` for every case.
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace
}  // namespace vermix::wayland
