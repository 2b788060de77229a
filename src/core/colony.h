// The colony of crawlers, the flesh palette and the texture's sampling size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "random.h"
#include "settings.h"
#include "texture_grid.h"

namespace vermix {

constexpr int kColonySize = 512;
constexpr int kStartingActive = 64;
constexpr int kStartingTrail = 5;
constexpr int kMaxTrail = 100;

struct TrailPoint {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const TrailPoint&, const TrailPoint&) = default;
};

// What a step reads first comes first, in one cache line; the ring after it.
struct CrawlerRecord {
    std::int32_t HeadX = 0, HeadY = 0;
    // The trail point dropped at the last move; erased at the next step.
    std::int32_t TailX = 0, TailY = 0;
    std::int32_t RingStart = 0;  // where point 1 is
    std::int32_t TrailLength = kStartingTrail;
    std::uint8_t Direction = 1;  // 1 up-left, clockwise to 8 left
    // The trail points 1 to TrailLength, point 1 next to the head, kept as a
    // ring: a move puts the old head in front and needs no shifting of the
    // others. Reach them through Trail().
    std::array<TrailPoint, kMaxTrail> Ring{};
};

// Trail point `index` + 1 (index 0 is point 1, next to the head).
inline TrailPoint& Trail(CrawlerRecord& crawler, int index) {
    return crawler.Ring[static_cast<std::size_t>((crawler.RingStart + index) % kMaxTrail)];
}
inline const TrailPoint& Trail(const CrawlerRecord& crawler, int index) {
    return crawler.Ring[static_cast<std::size_t>((crawler.RingStart + index) % kMaxTrail)];
}

struct PaletteEntry {
    std::uint8_t red, green, blue;
};
using FleshPalette = std::array<PaletteEntry, 256>;

// The 256 flesh colours in five bands, dark reds to pale pinks.
const FleshPalette& TheFleshPalette();

// Half the field size rounded up to a multiple of 32, at most cap.
std::int32_t GridSizeFor(std::int32_t fieldSize, std::int32_t cap);

// Everything the animation owns: one per saver window.
struct Animation {
    RandomSource random;
    SaverSettings settings;
    std::int32_t FieldWidth = 0, FieldHeight = 0;
    std::vector<CrawlerRecord> Crawlers;  // kColonySize after InitColony
    std::int32_t ActiveCount = 0;
    std::int32_t CentreX = 0, CentreY = 0;
    std::int32_t GridWidth = 0, GridHeight = 0;
    std::unique_ptr<TextureGrid> Texture;  // null before InitColony and once released
    // The texture's palette indices again, one byte per cell of the
    // GridWidth x GridHeight area, in blocks of 8 x 8 cells (one cache line):
    // what the step samples, small enough to stay in the cache, and laid out
    // so that a crawler's two samples and its next ones share a line.
    std::vector<std::uint8_t> TrackIndex;
};

// Where cell (x, y) of the texture lies in TrackIndex (GridWidth and
// GridHeight are multiples of 32).
inline std::size_t TrackIndexOf(const Animation& animation, int x, int y) {
    return (static_cast<std::size_t>(y >> 3) * static_cast<std::size_t>(animation.GridWidth >> 3) +
            static_cast<std::size_t>(x >> 3)) * 64 +
           static_cast<std::size_t>((y & 7) * 8 + (x & 7));
}

// Sets up the colony for the field size and settings already in `animation`
// (random source seeded): 512 crawlers at the centre, 64 active, the grid
// size, the texture (which reseeds from `clock`).
void InitColony(Animation& animation, Clock& clock);

}  // namespace vermix
