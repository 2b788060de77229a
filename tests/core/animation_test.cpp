/*
 * Runs the animation from StartAnimation through TickAnimation to ReleaseAnimation over a
 * change-tracking surface, seeded by a FixedClock. It checks that a turbo tick equals four colony
 * steps and that ticks pick sounds only from the carried list. It also checks that ticks do
 * nothing before start or after release, that equal seeds repeat a run, and that crawlers stay
 * near the centre early on.
 */
#include "core/animation.h"

#include <gtest/gtest.h>

#include <set>

#include "core/change_surface.h"
#include "core/step.h"
#include "test_support.h"

namespace vermix {
namespace {

SaverSettings With(bool turbo, bool sound) {
    SaverSettings settings;
    settings.Turbo = turbo;
    settings.Sound = sound;
    return settings;
}

// Members start in declaration order, so the clock and the default animation exist before the
// constructor body starts the animation and paints the surface's empty background.
struct Session {
    Session(int width, int height, SaverSettings settings, std::uint32_t seed = 60000)
        : clock(seed), surface(width, height, {}) {
        firstSound = StartAnimation(animation, width, height, settings, clock);
        surface.ShowBackground();
    }
    FixedClock clock;
    Animation animation;
    ChangeTrackingSurface surface;
    int firstSound;
    std::vector<std::uint32_t> Visible() const { return testing::VisiblePixels(surface); }
};

TEST(TickAnimation, TurboIsFourSteps) {
    Session turbo(160, 120, With(true, false));
    Session normal(160, 120, With(false, false));
    // The turbo run returns 0 each tick because With(true, false) leaves sound off. After 30 ticks
    // both runs must match 120 plain steps in random state and in picture.
    for (int tick = 0; tick < 30; ++tick) {
        EXPECT_EQ(TickAnimation(turbo.animation, turbo.surface), 0);
        for (int i = 0; i < 4; ++i) StepColony(normal.animation, normal.surface);
    }
    EXPECT_EQ(turbo.animation.random.state, normal.animation.random.state);
    EXPECT_EQ(turbo.Visible(), normal.Visible());
}

// Which sounds a run asks for, at which ticks and how that draw sits among
// the crawlers' draws are fixed by the golden render with Sound (its state
// file lists the sounds, and its picture and random state move with any
// extra or missing draw). Here what every run must show: in time, every
// sound the front ends carry (the build's list of them), and no other.
TEST(TickAnimation, WithSoundSometimesPicksANewOne) {
    // The build defines the set of carried sound numbers. Any other non-zero number stops the test
    // at once with its tick.
    const std::set<int> carried = {VERMIX_SOUND_NUMBERS};
    Session sound(160, 120, With(false, true));
    std::set<int> picked;
    int changes = 0;
    for (int tick = 0; tick < 300; ++tick) {
        const int number = TickAnimation(sound.animation, sound.surface);
        if (number == 0) continue;
        ASSERT_TRUE(carried.contains(number)) << "sound " << number << " at tick " << tick;
        picked.insert(number);
        ++changes;
    }
    EXPECT_EQ(picked, carried);
    // Over 300 ticks at about one change in ten, some 30 changes are expected, so 15 to 50 allows
    // for chance either way.
    EXPECT_GE(changes, 15) << "about one tick in ten";
    EXPECT_LE(changes, 50) << "about one tick in ten";
}

TEST(TickAnimation, DoesNothingBeforeTheStartOrAfterTheRelease) {
    Animation idle;
    ChangeTrackingSurface surface(10, 10, {});
    EXPECT_EQ(TickAnimation(idle, surface), 0);

    Session run(64, 48, With(true, true));
    ReleaseAnimation(run.animation);
    // Releasing twice must be harmless. After it, five ticks draw no random numbers and change no
    // pixel.
    ReleaseAnimation(run.animation);  // a second close request
    const std::uint32_t state = run.animation.random.state;
    const std::vector<std::uint32_t> before = run.Visible();
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(TickAnimation(run.animation, run.surface), 0);
    EXPECT_EQ(run.animation.random.state, state);
    EXPECT_EQ(run.Visible(), before);
}

TEST(StartAnimation, TheSameClockGivesTheSameRun) {
    Session first(200, 150, With(false, false), 12345678);
    Session second(200, 150, With(false, false), 12345678);
    // A seed one millisecond later must give a different picture after 50 ticks.
    Session other(200, 150, With(false, false), 12345679);
    for (int tick = 0; tick < 50; ++tick) {
        TickAnimation(first.animation, first.surface);
        TickAnimation(second.animation, second.surface);
        TickAnimation(other.animation, other.surface);
    }
    EXPECT_EQ(first.Visible(), second.Visible());
    EXPECT_NE(first.Visible(), other.Visible());
}

TEST(StartAnimation, CrawlersSpreadFromTheCentreInTheirColours) {
    Session run(200, 150, With(false, false));
    for (int tick = 0; tick < 40; ++tick) TickAnimation(run.animation, run.surface);
    int heads = 0, painted = 0;
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            const Colour c = run.surface.VisibleAt(x, y);
            // A crawler head is counted by comparing with kHeadWhite reduced to its low 24 colour
            // bits, the part VisibleAt returns.
            heads += c == (kHeadWhite & 0xFFFFFF);
            if (c != 0) {
                ++painted;
                // The centre of 200 x 150 is (100, 75), so every painted pixel must lie within the
                // reach that 40 ticks allow.
                EXPECT_LE(std::abs(x - 100), 41) << "no further than the ticks allow";
                EXPECT_LE(std::abs(y - 75), 42);
            }
        }
    }
    EXPECT_GT(heads, 10);
    EXPECT_GT(painted, 200);
}

}  // namespace
}  // namespace vermix
