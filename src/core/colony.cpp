/*
 * Sets up a colony. The flesh palette is built at compile time, and grid sizes are derived from
 * the field. InitColony places every crawler at the field's centre, builds the texture and copies
 * it cell by cell into TrackIndex. InitColony reads FieldWidth, FieldHeight and the random source,
 * so these must be set first, as StartAnimation does before calling it.
 */
#include "colony.h"

#include <algorithm>

#include "texture.h"

namespace vermix {

namespace {

// Fills the 256 entries in five runs of 64, 64, 64, 32 and 32. For example, entry 191 is {255, 63,
// 31} and entry 192 is {255, 255, 224}.
constexpr FleshPalette MakeFleshPalette() {
    FleshPalette palette{};
    auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    for (int j = 0; j < 64; ++j) palette[j] = {byte(j), 0, 0};                          // black to dark red
    for (int j = 0; j < 64; ++j) palette[64 + j] = {byte(64 + 2 * j), 0, 0};           // deep reds
    for (int j = 0; j < 64; ++j) palette[128 + j] = {byte(192 + j), byte(j), byte(j / 2)};  // to orange-red
    for (int j = 0; j < 32; ++j) palette[192 + j] = {255, byte(255 - 4 * j), byte(224 - 4 * j)};  // pale to salmon
    for (int j = 0; j < 32; ++j) palette[224 + j] = {255, byte(128 + 2 * j), byte(96 + 3 * j)};   // salmon to pink
    return palette;
}

constexpr FleshPalette kFleshPalette = MakeFleshPalette();

}  // namespace

const FleshPalette& TheFleshPalette() { return kFleshPalette; }

// Rounds the field up to whole 64s and gives 32 cells per 64, capped at `cap`. For example, 1000
// gives 1063 / 64 = 16, times 32 = 512. The int64 keeps fieldSize + 63 from overflowing.
std::int32_t GridSizeFor(std::int32_t fieldSize, std::int32_t cap) {
    if (fieldSize <= 0) return 0;
    const std::int64_t size = (static_cast<std::int64_t>(fieldSize) + 63) / 64 * 32;
    return static_cast<std::int32_t>(std::min<std::int64_t>(size, cap));
}

void InitColony(Animation& animation, Clock& clock) {
    animation.CentreX = animation.FieldWidth / 2;
    animation.CentreY = animation.FieldHeight / 2;

    // assign replaces any earlier crawlers, so a second call starts the colony afresh.
    animation.Crawlers.assign(kColonySize, CrawlerRecord{});
    for (CrawlerRecord& crawler : animation.Crawlers) {
        crawler.HeadX = crawler.TailX = animation.CentreX;
        crawler.HeadY = crawler.TailY = animation.CentreY;
        crawler.TrailLength = kStartingTrail;
        // Every starting trail entry is the centre, matching head and tail.
        for (int i = 0; i < kStartingTrail; ++i) Trail(crawler, i) = {animation.CentreX, animation.CentreY};
        crawler.Direction = static_cast<std::uint8_t>(Random(animation.random, 8) + 1);
    }
    animation.ActiveCount = kStartingActive;

    animation.GridWidth = GridSizeFor(animation.FieldWidth, kMaxTextureWidth);
    animation.GridHeight = GridSizeFor(animation.FieldHeight, kMaxTextureHeight);
    animation.Texture = BuildTexture(animation.random, clock, animation.GridWidth, animation.GridHeight);
    animation.TrackIndex.resize(static_cast<std::size_t>(animation.GridWidth) * animation.GridHeight);
    // Walks the whole GridWidth by GridHeight grid, so a zero-size field leaves TrackIndex empty
    // and copies nothing.
    for (int y = 0; y < animation.GridHeight; ++y)
        for (int x = 0; x < animation.GridWidth; ++x)
            animation.TrackIndex[TrackIndexOf(animation, x, y)] =
                static_cast<std::uint8_t>(animation.Texture->at(x, y));
}

}  // namespace vermix
