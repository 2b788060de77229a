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

struct CrawlerRecord {
    std::int32_t HeadX = 0, HeadY = 0;
    // The trail point dropped at the last move; erased at the next step.
    std::int32_t TailX = 0, TailY = 0;
    // Trail point i (1 to TrailLength) is (TrailX[i - 1], TrailY[i - 1]);
    // point 1 lies next to the head.
    std::array<std::int32_t, kMaxTrail> TrailX{}, TrailY{};
    std::int32_t TrailLength = kStartingTrail;
    std::uint8_t Direction = 1;  // 1 up-left, clockwise to 8 left
};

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
    // The texture's palette indices again, GridWidth x GridHeight bytes row
    // after row: what the step samples, small enough to stay in the cache.
    std::vector<std::uint8_t> TrackIndex;
};

// Sound resource numbers the animation may ask a front end to loop.
constexpr int kFirstSound = 701;
constexpr int kSoundCount = 3;

// Sets up the colony for the field size and settings already in `animation`
// (random source seeded): 512 crawlers at the centre, 64 active, the grid
// size, the texture (which reseeds from `clock`). Returns the sound number
// to start (701 to 703) when Sound is on, else 0.
int InitColony(Animation& animation, Clock& clock);

}  // namespace vermix
