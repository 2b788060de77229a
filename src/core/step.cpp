#include "step.h"

#include <algorithm>
#include <array>

namespace vermix {

namespace {

constexpr DirectionDelta kDirections[8] = {
    {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
};

// Crawlers up to this number paint flesh behind them; later ones restore
// the background.
constexpr int kLastFleshCrawler = 255;
constexpr std::uint32_t kGrowthChance = 500;
constexpr std::uint32_t kRecruitChance = 64;
// How many crawlers ahead the step asks for memory: far enough for it to
// arrive in time, near enough that it is still in the cache when used.
constexpr int kPrefetchAhead = 4;

std::array<Colour, 256> MakeTrackColours() {
    std::array<Colour, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const PaletteEntry& entry = TheFleshPalette()[i];
        colours[i] = Rgb(entry.red, entry.green, entry.blue);
    }
    return colours;
}

// Made before main from the palette, which is a constant: a static inside
// TextureColour would be checked at every tail pixel.
const std::array<Colour, 256> kTrackColours = MakeTrackColours();

// The texture cell a flesh crawler `k` paints at (x, y): the texture shifted
// by the crawler's offset, so that neighbouring crawlers paint different
// patterns. Only for a field with a texture grid.
std::size_t TextureCellUnder(const Animation& animation, int k, int x, int y) {
    const int offset = k / 32;
    return TrackIndexOf(animation, (x + offset) % animation.GridWidth, (y + offset) % animation.GridHeight);
}

Colour TextureColour(const Animation& animation, int k, int x, int y) {
    return kTrackColours[animation.TrackIndex[TextureCellUnder(animation, k, x, y)]];
}

// Erases the two pixels of the tail: with the texture, shifted by the
// crawler's offset so that neighbouring crawlers paint different patterns,
// or with the clean background.
void EraseTail(const Animation& animation, int k, const CrawlerRecord& crawler, PixelSurface& surface) {
    const int tx = crawler.TailX;
    const int ty = crawler.TailY;
    if (k <= kLastFleshCrawler) {
        // An empty field has no texture to sample; its pixels would be
        // dropped anyway.
        if (animation.GridWidth <= 0 || animation.GridHeight <= 0) return;
        surface.WritePixel(tx, ty, TextureColour(animation, k, tx, ty));
        surface.WritePixel(tx, ty + 1, TextureColour(animation, k, tx, ty + 1));
    } else {
        surface.WritePixel(tx, ty, surface.ReadBackground(tx, ty));
        surface.WritePixel(tx, ty + 1, surface.ReadBackground(tx, ty + 1));
    }
}

// Moves the head one pixel and the body after it; returns false when the
// edge of the field cancels the whole move.
bool Move(Animation& animation, CrawlerRecord& crawler) {
    const DirectionDelta delta = DeltaOf(crawler.Direction);
    // The far bounds themselves are allowed: one past the last visible
    // column and row, where the head is out of sight.
    const int nx = std::clamp(crawler.HeadX + delta.dx, 0, animation.FieldWidth);
    const int ny = std::clamp(crawler.HeadY + delta.dy, 0, animation.FieldHeight);
    if (nx == crawler.HeadX && ny == crawler.HeadY) return false;

    // The last point drops off as the tail; every other point moves one
    // place back, which in the ring is one step of its start; the old head
    // becomes point 1.
    const int length = crawler.TrailLength;
    const TrailPoint last = Trail(crawler, length - 1);
    crawler.TailX = last.x;
    crawler.TailY = last.y;
    crawler.RingStart = (crawler.RingStart + kMaxTrail - 1) % kMaxTrail;
    Trail(crawler, 0) = {crawler.HeadX, crawler.HeadY};
    crawler.HeadX = nx;
    crawler.HeadY = ny;

    // Growing keeps the point just dropped: the tail stays put at the next
    // move and the body is one point longer.
    if (length < kMaxTrail && Random(animation.random, kGrowthChance) == 0) {
        Trail(crawler, length) = last;
        crawler.TrailLength = length + 1;
    }
    return true;
}

// One step anticlockwise, straight on or one step clockwise.
void Turn(Animation& animation, CrawlerRecord& crawler) {
    int direction = crawler.Direction + static_cast<int>(Random(animation.random, 3)) - 1;
    if (direction == 0) direction = 8;
    if (direction == 9) direction = 1;
    crawler.Direction = static_cast<std::uint8_t>(direction);
}

// Asks for what crawler `k` will touch: its trail's last point, the pixels
// around its head and tail and, for a flesh painter, the texture cell under
// its tail. The crawlers lie all over the field, so after the pause between
// ticks these are seldom in the cache.
void PrefetchCrawler(const Animation& animation, int k, PixelSurface& surface) {
    const CrawlerRecord& crawler = animation.Crawlers[static_cast<std::size_t>(k - 1)];
    __builtin_prefetch(&Trail(crawler, crawler.TrailLength - 1));
    surface.Prefetch(crawler.HeadX, crawler.HeadY);
    surface.Prefetch(crawler.TailX, crawler.TailY);
    if (k <= kLastFleshCrawler && animation.GridWidth > 0 && animation.GridHeight > 0)
        __builtin_prefetch(&animation.TrackIndex[TextureCellUnder(animation, k, crawler.TailX, crawler.TailY)]);
}

}  // namespace

DirectionDelta DeltaOf(int direction) {
    if (direction < 1 || direction > 8) return {0, 0};
    return kDirections[direction - 1];
}

void StepColony(Animation& animation, PixelSurface& surface) {
    if (!animation.Texture) return;
    const int active = animation.ActiveCount;
    for (int k = 1; k <= active; ++k) {
        // A record twice as far ahead, so that it is in the cache when its
        // own pixels are asked for.
        if (k + 2 * kPrefetchAhead <= active)
            __builtin_prefetch(&animation.Crawlers[static_cast<std::size_t>(k - 1 + 2 * kPrefetchAhead)]);
        if (k + kPrefetchAhead <= active) PrefetchCrawler(animation, k + kPrefetchAhead, surface);
        CrawlerRecord& crawler = animation.Crawlers[k - 1];
        EraseTail(animation, k, crawler, surface);
        surface.WritePixel(crawler.HeadX, crawler.HeadY + 1, kUnderBrown);
        surface.WritePixel(crawler.HeadX, crawler.HeadY, kBodyCream);
        Move(animation, crawler);
        surface.WritePixel(crawler.HeadX, crawler.HeadY, kHeadWhite);
        surface.WritePixel(crawler.TailX, crawler.TailY, kBodyCream);
        Turn(animation, crawler);
    }
    if (Random(animation.random, kRecruitChance) == 0 && animation.ActiveCount < kColonySize) {
        ++animation.ActiveCount;
    }
}

}  // namespace vermix
