/*
 * Checks how a colony starts: the palette's band edges, the grid size taken from the field, where
 * the crawlers start and in which direction, and a worked seed. Started runs StartAnimation from a
 * FixedClock without a surface. Its random state and first sound show the order of draws:
 * directions first, then the texture from the clock alone, then the sound last.
 */
#include "core/colony.h"

#include <gtest/gtest.h>

#include <set>

#include "core/animation.h"
#include "core/texture.h"
#include "test_support.h"

namespace vermix {
namespace {

TEST(FleshPalette, EntriesAndBandEdges) {
    struct Case {
        int index, red, green, blue;
    };
    // The index walks across band edges. Red equals the index up to 63, then rises by 2 per step
    // to 190 at 127. From 128 green and then blue start to rise, until the jump at 192 and the
    // fall toward 224.
    const Case cases[] = {
        {0, 0, 0, 0},         {63, 63, 0, 0},       {64, 64, 0, 0},       {65, 66, 0, 0},
        {127, 190, 0, 0},     {128, 192, 0, 0},     {129, 193, 1, 0},     {191, 255, 63, 31},
        {192, 255, 255, 224}, {193, 255, 251, 220}, {223, 255, 131, 100}, {224, 255, 128, 96},
        {225, 255, 130, 99},  {255, 255, 190, 189},
    };
    for (const Case& c : cases) {
        const PaletteEntry& entry = TheFleshPalette()[c.index];
        EXPECT_EQ(entry.red, c.red) << c.index;
        EXPECT_EQ(entry.green, c.green) << c.index;
        EXPECT_EQ(entry.blue, c.blue) << c.index;
    }
}

TEST(GridSize, HalfTheFieldRoundedUpToThirtyTwosAndCapped) {
    struct Case {
        int field, cap, expected;
    };
    // The field is halved, rounded up to a multiple of 32, then capped. For example 800 gives 400
    // and then 416, 1 gives 32, 2560 is capped at 1024, and 0 or a negative field gives 0.
    const Case cases[] = {
        {1024, 1024, 512}, {768, 768, 384}, {800, 1024, 416},  {600, 768, 320},  {1920, 1024, 960},
        {1080, 768, 544},  {2560, 1024, 1024}, {1600, 768, 768}, {1023, 1024, 512}, {767, 768, 384},
        {152, 1024, 96},   {112, 768, 64},  {1, 1024, 32},     {0, 1024, 0},     {8192, 768, 768},
        {-100, 1024, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(GridSizeFor(c.field, c.cap), c.expected) << c.field;
}

struct Started {
    // The default seed 4711 only has to give the same start on every run; sound is the one setting
    // changed.
    Started(int width, int height, bool sound, std::uint32_t seed = 4711) : clock(seed) {
        settings.Sound = sound;
        firstSound = StartAnimation(animation, width, height, settings, clock);
    }
    FixedClock clock;
    SaverSettings settings;
    Animation animation;
    int firstSound = 0;
};

TEST(InitColony, EveryCrawlerStartsCurledUpAtTheCentre) {
    struct Case {
        int width, height, centreX, centreY, gridWidth, gridHeight;
    };
    // The centre is half of each side rounded down, so 1023 x 767 gives (511, 383). An empty field
    // still gets all 512 crawlers, with 64 of them active.
    for (const Case& c : {Case{1024, 768, 512, 384, 512, 384}, Case{1023, 767, 511, 383, 512, 384},
                          Case{152, 112, 76, 56, 96, 64}, Case{0, 0, 0, 0, 0, 0}}) {
        const Started started(c.width, c.height, false);
        const Animation& a = started.animation;
        EXPECT_EQ(a.CentreX, c.centreX);
        EXPECT_EQ(a.CentreY, c.centreY);
        EXPECT_EQ(a.GridWidth, c.gridWidth);
        EXPECT_EQ(a.GridHeight, c.gridHeight);
        EXPECT_EQ(a.ActiveCount, 64);
        ASSERT_EQ(a.Crawlers.size(), 512u);
        for (const CrawlerRecord& crawler : a.Crawlers) {
            ASSERT_EQ(crawler.HeadX, c.centreX);
            ASSERT_EQ(crawler.HeadY, c.centreY);
            ASSERT_EQ(crawler.TailX, c.centreX);
            ASSERT_EQ(crawler.TailY, c.centreY);
            ASSERT_EQ(crawler.TrailLength, 5);
            // A fresh crawler's trail holds five copies of the centre, so its head and tail agree.
            for (int i = 0; i < 5; ++i) ASSERT_EQ(Trail(crawler, i), (TrailPoint{c.centreX, c.centreY}));
            ASSERT_GE(crawler.Direction, 1);
            ASSERT_LE(crawler.Direction, 8);
        }
    }
}

// A worked example, the values taken from a known-good run: a 64 x 48 field
// (a 32 x 32 grid) from seed 1234567. The directions are the first draws;
// the texture comes from the clock alone; the sound is drawn last, so Sound
// changes nothing but the state after it.
TEST(InitColony, WorkedExampleWithAndWithoutSound) {
    const std::uint8_t directions[] = {6, 4, 5, 1, 1, 1, 8, 1};
    struct Cell {
        int x, y, index;
    };
    const Cell cells[] = {{0, 0, 181}, {31, 0, 155}, {0, 31, 167}, {31, 31, 149}, {10, 20, 206}, {17, 5, 167}};
    const std::uint32_t silentState = 1548228347u;
    for (bool sound : {false, true}) {
        const Started started(64, 48, sound, 1234567);
        const Animation& a = started.animation;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(a.Crawlers[i].Direction, directions[i]) << "crawler " << i;
        EXPECT_EQ(a.Crawlers[511].Direction, 8);
        for (const Cell& c : cells) EXPECT_EQ(a.Texture->at(c.x, c.y), c.index) << c.x << "," << c.y;
        if (sound) {
            EXPECT_EQ(started.firstSound, 702);
            // StateAfter replays one more draw with bound 3 from the silent state, which is how
            // the sound choice of 702 is made after the texture.
            EXPECT_EQ(a.random.state, testing::StateAfter(silentState, {3})) << "one draw more, after the texture";
        } else {
            EXPECT_EQ(started.firstSound, 0);
            EXPECT_EQ(a.random.state, silentState);
        }
    }
    // Whatever the draws before it, the texture is that of the clock.
    FixedClock clock(1234567);
    // The unrelated source state shows that BuildTexture's cells depend on the clock and size
    // only.
    RandomSource elsewhere{0xDEADBEEF};
    EXPECT_EQ(BuildTexture(elsewhere, clock, 32, 32)->cells, Started(64, 48, false, 1234567).animation.Texture->cells);
}

TEST(InitColony, FirstSoundCoversAllThree) {
    std::set<int> sounds;
    // Forty seeds are enough to reach each of the three first sounds and nothing outside them.
    for (std::uint32_t seed = 0; seed < 40; ++seed) sounds.insert(Started(64, 48, true, seed).firstSound);
    EXPECT_EQ(sounds, (std::set<int>{701, 702, 703}));
}

}  // namespace
}  // namespace vermix
