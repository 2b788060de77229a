// The colony the Turbo tick is timed on, shared by the native benchmark and
// the web one, so that both time the same ticks from the same state.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"

namespace vermix::bench {

constexpr std::uint32_t kSeed = 45296789;  // 12:34:56.789

// A full colony on a 1024x768 screen over a copy of the desktop, after
// `warmupTicks` Turbo ticks so that the crawlers have spread out and their
// trails have grown as they do on a real screen. Each benchmark run starts
// from a copy of that state and runs a fixed number of ticks, so that the
// trails measured are the trails of the warm-up, not of however many ticks
// earlier runs added.
constexpr int kWidth = 1024, kHeight = 768;

inline std::vector<Colour> Desktop() {
    std::vector<Colour> background(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < background.size(); ++i)
        background[i] = Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 96);
    return background;
}

// The colony and the surface every front end draws through; each tick also
// takes the changed areas, as a front end does to present them.
struct Colony {
    Animation animation;
    ChangeTrackingSurface surface{kWidth, kHeight, Desktop()};
};

inline std::unique_ptr<Colony> NewColony() {
    auto colony = std::make_unique<Colony>();
    colony->surface.ShowBackground();
    SaverSettings settings;
    settings.Desktop = true;
    settings.Turbo = true;
    FixedClock clock(kSeed);
    StartAnimation(colony->animation, kWidth, kHeight, settings, clock);
    colony->animation.ActiveCount = kColonySize;
    return colony;
}

inline const Colony& WarmColony(int warmupTicks) {
    static std::map<int, std::unique_ptr<Colony>> colonies;
    std::unique_ptr<Colony>& colony = colonies[warmupTicks];
    if (!colony) {
        colony = NewColony();
        for (int tick = 0; tick < warmupTicks; ++tick) {
            TickAnimation(colony->animation, colony->surface);
            colony->surface.TakeChanges();
        }
    }
    return *colony;
}

inline void CopyColony(const Colony& from, Colony& to) {
    const Animation& a = from.animation;
    Animation& b = to.animation;
    b.random = a.random;
    b.Crawlers = a.Crawlers;
    b.ActiveCount = a.ActiveCount;
    *b.Texture = *a.Texture;
    const PixelBuffer& source = from.surface.Image();
    std::copy(source.pixels, source.pixels + static_cast<std::size_t>(kWidth) * kHeight, to.surface.Image().pixels);
}

constexpr int kMeasuredTicks = 500;

}  // namespace vermix::bench
