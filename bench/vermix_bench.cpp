// Benchmarks of the core's two hot paths: building the relief texture (once
// per saver window, while the screen waits) and one Turbo tick (every 40 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/texture.h"
#include "turbo_colony.h"

namespace {

using namespace vermix;
using namespace vermix::bench;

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
