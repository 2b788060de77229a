/*
 * Builds one page run and steps it. StartPageRun makes a pixel vector, a change-tracking surface
 * that draws into it in canvas byte order, the first paint and the animation. TickPageRun steps
 * the animation, restores alpha on the pixels it wrote, and flattens the changed areas for the
 * page.
 */
#include "page_run.h"

#include <utility>

namespace vermix::web {
namespace {

// A canvas's ImageData: bytes red, green, blue, alpha, which a
// little-endian word holds as 0xAABBGGRR.
constexpr PixelFormat kCanvasFormat{0x000000FFu, 0x0000FF00u, 0x00FF0000u};
constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

std::unique_ptr<PageRun> StartPageRun(int width, int height, const SaverSettings& settings,
                                      std::vector<Colour> background, Clock& clock, int& sound) {
    auto run = std::make_unique<PageRun>();
    run->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    run->surface = std::make_unique<ChangeTrackingSurface>(PixelBuffer{run->pixels.data(), width, width, height},
                                                           kCanvasFormat, std::move(background));
    run->surface->ShowBackground();
    // The first paint happens before writes are logged, so every pixel is made opaque here once.
    for (std::uint32_t& pixel : run->pixels) pixel |= kOpaque;
    run->surface->LogWrites(&run->written);
    sound = StartAnimation(run->animation, width, height, settings, clock);
    return run;
}

int TickPageRun(PageRun& run) {
    run.written.clear();
    const int sound = TickAnimation(run.animation, *run.surface);
    // Only the offsets the surface logged during this tick are touched, not the whole image.
    for (const std::uint32_t offset : run.written) run.pixels[offset] |= kOpaque;
    const std::vector<Rect> rects = run.surface->TakeChanges();
    // The count comes first, then four values for each area: two areas give nine values.
    run.changes.assign(1, static_cast<std::int32_t>(rects.size()));
    for (const Rect& rect : rects) run.changes.insert(run.changes.end(), {rect.x, rect.y, rect.width, rect.height});
    return sound;
}

}  // namespace vermix::web
