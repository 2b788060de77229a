// One run of the saver on the page: the image the canvas shows, the surface
// the core draws through, the animation, and what each tick changed, in the
// form the page presents it. The page's module keeps one; the web benchmark
// times the same ticks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"

namespace vermix::web {

struct PageRun {
    // RGBA bytes, row after row, as a canvas's ImageData holds them.
    std::vector<std::uint32_t> pixels;
    std::unique_ptr<ChangeTrackingSurface> surface;
    Animation animation;
    // The pixels a tick wrote: the core leaves their alpha clear, and a
    // canvas would take them as transparent.
    std::vector<std::uint32_t> written;
    // The areas the last tick changed: their number, then x, y, width and
    // height of each.
    std::vector<std::int32_t> changes;
};

// The saver window's creation: the background (missing colours are black),
// its first paint, the colony seeded from `clock`. `sound` is the sound to
// start, or 0.
std::unique_ptr<PageRun> StartPageRun(int width, int height, const SaverSettings& settings,
                                      std::vector<Colour> background, Clock& clock, int& sound);

// One timer tick; the areas it changed are then in run.changes. Returns the
// sound to start now, or 0.
int TickPageRun(PageRun& run);

}  // namespace vermix::web
