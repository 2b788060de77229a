// The Turbo tick of vermix_bench, in the browser: the same colony, warmed
// up the same way, timed by the page around it (web_tick.html). Two runs of
// it: the core's tick as vermix_bench times it, and the page's tick, which
// also makes the written pixels opaque and lists the changed areas for the
// canvas.
#include <emscripten.h>

#include <memory>

#include "turbo_colony.h"
#include "web/page_run.h"

namespace {

using namespace vermix;
using namespace vermix::bench;

std::unique_ptr<Colony> core;
std::unique_ptr<web::PageRun> page;

}  // namespace

extern "C" {

// The core's colony as BM_TurboTick starts a run: a copy of the warm one.
EMSCRIPTEN_KEEPALIVE void vermix_bench_core_start(int warmupTicks) {
    if (!core) core = NewColony();
    CopyColony(WarmColony(warmupTicks), *core);
}

EMSCRIPTEN_KEEPALIVE int vermix_bench_core_tick() {
    const int sound = TickAnimation(core->animation, core->surface);
    return sound + static_cast<int>(core->surface.TakeChanges().size());
}

// The page's run in the same state: started as the page starts one, with
// the whole colony, and the same warm-up ticks.
EMSCRIPTEN_KEEPALIVE void vermix_bench_page_start(int warmupTicks) {
    FixedClock clock(kSeed);
    int sound = 0;
    page = web::StartPageRun(kWidth, kHeight, SaverSettings{true, true, false}, Desktop(), clock, sound);
    page->animation.ActiveCount = kColonySize;
    for (int tick = 0; tick < warmupTicks; ++tick) web::TickPageRun(*page);
}

EMSCRIPTEN_KEEPALIVE int vermix_bench_page_tick() { return web::TickPageRun(*page); }
EMSCRIPTEN_KEEPALIVE std::uint8_t* vermix_bench_page_image() { return reinterpret_cast<std::uint8_t*>(page->pixels.data()); }
EMSCRIPTEN_KEEPALIVE const std::int32_t* vermix_bench_page_changes() { return page->changes.data(); }

EMSCRIPTEN_KEEPALIVE int vermix_bench_width() { return kWidth; }
EMSCRIPTEN_KEEPALIVE int vermix_bench_height() { return kHeight; }
EMSCRIPTEN_KEEPALIVE int vermix_bench_measured_ticks() { return kMeasuredTicks; }

}  // extern "C"
