// Benchmarks of the core's two hot paths: building the relief texture (once
// per saver window, while the screen waits) and one Turbo tick (every 40 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/animation.h"
#include "core/change_surface.h"
#include "core/texture.h"

namespace {

using namespace vermix;

constexpr std::uint32_t kSeed = 45296789;  // 12:34:56.789

// The grids of a 1024x768 and a 2048x1536 screen (or larger).
void BM_BuildTexture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    FixedClock clock(kSeed);
    RandomSource random;
    for (auto _ : state) {
        std::unique_ptr<TextureGrid> grid = BuildTexture(random, clock, width, height);
        benchmark::DoNotOptimize(grid.get());
    }
}
BENCHMARK(BM_BuildTexture)->Args({512, 384})->Args({1024, 768})->Unit(benchmark::kMillisecond);

// A full colony on a 1024x768 screen over a copy of the desktop, after
// `warmupTicks` Turbo ticks so that the crawlers have spread out and their
// trails have grown as they do on a real screen. Each benchmark run starts
// from a copy of that state and runs a fixed number of ticks, so that the
// trails measured are the trails of the warm-up, not of however many ticks
// earlier runs added.
constexpr int kWidth = 1024, kHeight = 768;

std::vector<Colour> Desktop() {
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

std::unique_ptr<Colony> NewColony() {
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

const Colony& WarmColony(int warmupTicks) {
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

void CopyColony(const Colony& from, Colony& to) {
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

// One timer tick in Turbo: four steps of all 512 crawlers. 250 warm-up ticks
// are ten seconds of a saver (trails of 5 to 8 points); 15000 are ten
// minutes, by when nearly every trail has reached its 100 points and each
// move shifts 99 of them.
void BM_TurboTick(benchmark::State& state) {
    const Colony& warm = WarmColony(static_cast<int>(state.range(0)));
    static std::unique_ptr<Colony> colony = NewColony();
    CopyColony(warm, *colony);
    double total = 0;
    for (const CrawlerRecord& crawler : colony->animation.Crawlers) total += crawler.TrailLength;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TickAnimation(colony->animation, colony->surface));
        benchmark::DoNotOptimize(colony->surface.TakeChanges().size());
    }
    state.counters["mean_trail"] = total / static_cast<double>(kColonySize);
}
BENCHMARK(BM_TurboTick)
    ->ArgName("warmup_ticks")
    ->Arg(250)
    ->Arg(15000)
    ->Iterations(kMeasuredTicks)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
