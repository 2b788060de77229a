// Benchmarks of the core's two hot paths: building the relief texture (once
// per saver window, while the screen waits) and one Turbo tick (every 40 ms).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "core/animation.h"
#include "core/memory_surface.h"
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

// A full colony on a 1024x768 screen over a copy of the desktop, run for
// `warmupTicks` Turbo ticks first so that the crawlers have spread out and
// their trails have grown as they do on a real screen.
struct Colony {
    Animation animation;
    MemorySurface surface{1024, 768};
};

Colony& WarmColony(int warmupTicks) {
    static std::map<int, std::unique_ptr<Colony>> colonies;
    std::unique_ptr<Colony>& colony = colonies[warmupTicks];
    if (!colony) {
        colony = std::make_unique<Colony>();
        for (std::size_t i = 0; i < colony->surface.background.size(); ++i)
            colony->surface.background[i] = Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 96);
        colony->surface.ShowBackground();
        SaverSettings settings;
        settings.Desktop = true;
        settings.Speed = true;
        FixedClock clock(kSeed);
        StartAnimation(colony->animation, colony->surface.width, colony->surface.height, settings, clock);
        colony->animation.ActiveCount = kColonySize;
        for (int tick = 0; tick < warmupTicks; ++tick) TickAnimation(colony->animation, colony->surface);
    }
    return *colony;
}

// One timer tick in Turbo: four steps of all 512 crawlers. 250 warm-up ticks
// are ten seconds of a fresh saver (trails of about 7 points); 15000 are ten
// minutes, by when nearly every trail has reached its 100 points and each
// move shifts 99 of them.
void BM_TurboTick(benchmark::State& state) {
    Colony& colony = WarmColony(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TickAnimation(colony.animation, colony.surface));
    double total = 0;
    for (const CrawlerRecord& crawler : colony.animation.Crawlers) total += crawler.TrailLength;
    state.counters["mean_trail"] = total / static_cast<double>(colony.animation.Crawlers.size());
}
BENCHMARK(BM_TurboTick)->ArgName("warmup_ticks")->Arg(250)->Arg(15000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
