// The animation core: any field from 0 x 0 to 4096 x 4096, any seed, up to
// 200 ticks, Turbo and Sound on or off, on a surface that checks where every
// pixel goes (checking_surface.h). After the start and after every tick the
// colony must lie within its bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

#include "checking_surface.h"
#include "core/animation.h"
#include "core/texture_grid.h"
#include "require.h"

using namespace vermix;
using vermix::fuzz::CheckingSurface;
using vermix::fuzz::Require;

namespace {

// Each side is drawn from 0 up to this bound, so the empty 0 x 0 field is among the inputs.
constexpr int kMaxSide = 4096;
constexpr int kMaxTicks = 200;

// The bounds include FieldWidth and FieldHeight themselves, because a head may stand one past the
// last column and row. On a 100 x 50 field, (100, 50) passes and (101, 0) fails.
bool OnField(const Animation& a, std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x <= a.FieldWidth && y <= a.FieldHeight;
}

// Zero means no sound. Any other value must lie in [kFirstSound, kFirstSound + kSoundCount), and
// it may come only while Sound is on.
void RequireSound(int sound, bool soundOn) {
    Require(sound == 0 || (soundOn && sound >= kFirstSound && sound < kFirstSound + kSoundCount),
            "a sound is 701 to 703, and only with Sound on");
}

// This checks the state right after StartAnimation. The centre uses integer halves, so a 5 x 3
// field centres at (2, 1) and a 0 x 0 field at (0, 0).
void RequireStart(const Animation& a) {
    Require(a.Crawlers.size() == static_cast<std::size_t>(kColonySize), "the colony has 512 crawlers");
    Require(a.ActiveCount == kStartingActive, "64 crawlers start");
    Require(a.CentreX == a.FieldWidth / 2 && a.CentreY == a.FieldHeight / 2, "the centre is the field's");
    for (const CrawlerRecord& c : a.Crawlers) {
        Require(c.HeadX == a.CentreX && c.HeadY == a.CentreY && c.TailX == a.CentreX && c.TailY == a.CentreY,
                "every crawler starts at the centre");
        Require(c.TrailLength == kStartingTrail && c.Direction >= 1 && c.Direction <= 8, "a fresh crawler");
    }
    Require(a.GridWidth == GridSizeFor(a.FieldWidth, kMaxTextureWidth) &&
                a.GridHeight == GridSizeFor(a.FieldHeight, kMaxTextureHeight),
            "the texture is half the field, in steps of 32, capped");
    Require(a.Texture != nullptr, "the texture is built");
    Require(a.TrackIndex.size() == static_cast<std::size_t>(a.GridWidth) * static_cast<std::size_t>(a.GridHeight),
            "the step's copy of the texture has one byte a cell");
    // Every cell is visited twice over: once for its range, and once against the step's byte copy
    // TrackIndex, which must agree with the texture cell for cell.
    for (int x = 0; x < a.GridWidth; ++x) {
        const std::int32_t* column = a.Texture->column(x);
        for (int y = 0; y < a.GridHeight; ++y) {
            Require(column[y] >= 0 && column[y] <= 255, "a texture cell is 0..255");
            Require(a.TrackIndex[TrackIndexOf(a, x, y)] == column[y], "the step samples the texture as built");
        }
    }
}

// The colony after a tick of `steps` steps, against what it was before.
void RequireTick(const Animation& a, const Animation& before, int steps) {
    // The active count never shrinks and grows by at most one per step. In Turbo a tick of 4 steps
    // may take 64 active crawlers to at most 68, and never past kColonySize.
    Require(a.ActiveCount >= before.ActiveCount && a.ActiveCount <= before.ActiveCount + steps &&
                a.ActiveCount <= kColonySize,
            "the colony grows by at most one crawler a step, to 512");
    for (int k = 0; k < kColonySize; ++k) {
        const CrawlerRecord& c = a.Crawlers[k];
        const CrawlerRecord& was = before.Crawlers[k];
        // Crawlers past ActiveCount are only checked for still waiting at the centre with the
        // starting trail; their field bounds and direction are skipped.
        if (k >= a.ActiveCount) {
            Require(c.HeadX == a.CentreX && c.HeadY == a.CentreY && c.TrailLength == kStartingTrail,
                    "a crawler waits at the centre until it is active");
            continue;
        }
        Require(OnField(a, c.HeadX, c.HeadY) && OnField(a, c.TailX, c.TailY), "head and tail stay on the field");
        Require(c.TrailLength >= was.TrailLength && c.TrailLength <= kMaxTrail, "a trail only grows, to 100");
        Require(c.Direction >= 1 && c.Direction <= 8, "a direction is 1 to 8");
        // The trail is kept as a ring, so points are read through Trail(c, i) for i below
        // TrailLength rather than by raw index.
        Require(c.RingStart >= 0 && c.RingStart < kMaxTrail, "the trail's ring starts inside it");
        for (int i = 0; i < c.TrailLength; ++i)
            Require(OnField(a, Trail(c, i).x, Trail(c, i).y), "trail points stay on the field");
        // The bound is per axis and per tick, so a Turbo tick may move a head up to 4 pixels on
        // each axis.
        Require(std::abs(c.HeadX - was.HeadX) <= steps && std::abs(c.HeadY - was.HeadY) <= steps,
                "a head moves at most one pixel a step");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int width = input.ConsumeIntegralInRange(0, kMaxSide);
    const int height = input.ConsumeIntegralInRange(0, kMaxSide);
    // The clock's seed is a millisecond of the day, from 0 to 86,399,999.
    FixedClock clock(input.ConsumeIntegralInRange<std::uint32_t>(0, 86'399'999));
    const int ticks = input.ConsumeIntegralInRange(0, kMaxTicks);
    SaverSettings settings;
    settings.Desktop = input.ConsumeBool();
    settings.Turbo = input.ConsumeBool();
    settings.Sound = input.ConsumeBool();
    // This is the number of steps in one tick, which bounds the growth and movement checked in
    // RequireTick.
    const int steps = settings.Turbo ? 4 : 1;

    CheckingSurface surface(width, height);
    Animation animation;
    RequireSound(StartAnimation(animation, width, height, settings, clock), settings.Sound);
    RequireStart(animation);
    // Only Crawlers and ActiveCount are copied into `before` each tick, since those are the only
    // fields RequireTick reads from it.
    Animation before;
    for (int tick = 0; tick < ticks; ++tick) {
        before.Crawlers = animation.Crawlers;
        before.ActiveCount = animation.ActiveCount;
        RequireSound(TickAnimation(animation, surface), settings.Sound);
        RequireTick(animation, before, steps);
    }

    // After the window lets go of the texture a late tick does nothing.
    ReleaseAnimation(animation);
    // The counts are taken before the late tick, so any write or read that tick makes shows up as
    // a difference.
    const std::uint64_t writes = surface.writes;
    const std::uint64_t reads = surface.reads;
    Require(TickAnimation(animation, surface) == 0 && surface.writes == writes && surface.reads == reads,
            "a tick after the release draws nothing");
    return 0;
}
