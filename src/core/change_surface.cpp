#include "change_surface.h"

#include <algorithm>
#include <utility>

namespace vermix {
namespace {

constexpr ChangeTrackingSurface::TileBox kClean{kTileSize, kTileSize, -1, -1};

Rect Union(const Rect& a, const Rect& b) {
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rect{left, top, right - left, bottom - top};
}

// One rectangle per run of consecutive tiles that `together` keeps in one
// group; `tiles` sorted row by row.
template <typename Together>
std::vector<Rect> MergeRuns(const std::vector<int>& tiles, const std::vector<Rect>& boxes, Together together) {
    std::vector<Rect> merged;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i > 0 && together(tiles[i - 1], tiles[i]))
            merged.back() = Union(merged.back(), boxes[i]);
        else
            merged.push_back(boxes[i]);
    }
    return merged;
}

}  // namespace

std::vector<Colour> ImageColours(const PixelBuffer& image, const PixelFormat& format) {
    const PixelPacker packer(format);
    std::vector<Colour> colours;
    colours.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = image.pixels + static_cast<std::size_t>(y) * image.stride;
        for (int x = 0; x < image.width; ++x) colours.push_back(packer.Unpack(row[x]));
    }
    return colours;
}

ChangeTrackingSurface::ChangeTrackingSurface(PixelBuffer image, const PixelFormat& format,
                                             std::vector<Colour> background)
    : image_(image),
      format_(format),
      packer_(format),
      blocksAcross_((image.width + 3) / 4),
      tilesAcross_((image.width + kTileSize - 1) / kTileSize),
      tilesDown_((image.height + kTileSize - 1) / kTileSize),
      tiles_(static_cast<std::size_t>(tilesAcross_) * tilesDown_, kClean) {
    background.resize(static_cast<std::size_t>(image_.width) * image_.height, Rgb(0, 0, 0));
    background_.assign(static_cast<std::size_t>(blocksAcross_) * ((image.height + 3) / 4) * 16, Rgb(0, 0, 0));
    for (int y = 0; y < image_.height; ++y)
        for (int x = 0; x < image_.width; ++x)
            background_[BackgroundIndex(x, y)] = background[static_cast<std::size_t>(y) * image_.width + x];
}

ChangeTrackingSurface::ChangeTrackingSurface(int width, int height, std::vector<Colour> background)
    : ChangeTrackingSurface(PixelBuffer{nullptr, width, width, height}, PixelFormat{}, std::move(background)) {
    ownPixels_.assign(static_cast<std::size_t>(width) * height, 0u);
    image_.pixels = ownPixels_.data();
}

void ChangeTrackingSurface::WritePixel(int x, int y, Colour colour) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(image_.width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(image_.height))
        return;
    // Stored without first reading what was there: a load from the image
    // would wait on memory at nearly every crawler pixel, a store does not.
    const std::size_t at = OffsetOf(x, y);
    image_.pixels[at] = packer_.Pack(colour);
    if (log_ != nullptr) {
        const auto logged = static_cast<std::uint32_t>(at);
        if (log_->empty() || log_->back() != logged) log_->push_back(logged);
    }

    const int index = TileIndex(x, y);
    TileBox& box = tiles_[static_cast<std::size_t>(index)];
    const auto lx = static_cast<std::int16_t>(x % kTileSize);
    const auto ly = static_cast<std::int16_t>(y % kTileSize);
    if (box.maxX < 0) [[unlikely]] {
        FirstChangeIn(index, lx, ly);
        return;
    }
    if (lx < box.minX) box.minX = lx;
    if (lx > box.maxX) box.maxX = lx;
    if (ly < box.minY) box.minY = ly;
    if (ly > box.maxY) box.maxY = ly;
}

// Out of line: taken once per tile and tick, it would otherwise make every
// write save and restore the registers that growing a vector needs.
void ChangeTrackingSurface::FirstChangeIn(int index, std::int16_t x, std::int16_t y) {
    dirtyTiles_.push_back(index);
    tiles_[static_cast<std::size_t>(index)] = TileBox{x, y, x, y};
}

Colour ChangeTrackingSurface::ReadBackground(int x, int y) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return kInvalidColour;
    return background_[BackgroundIndex(x, y)];
}

void ChangeTrackingSurface::Prefetch(int x, int y) {
    // Only where the rows above and below exist: pixels on the edge are rare.
    if (x < 0 || y < 1 || x >= image_.width || y >= image_.height - 1) return;
    // The rows above and below too: a head may move up, a tail's pixel
    // below is erased with it.
    const std::uint32_t* pixel = PixelAt(x, y);
    __builtin_prefetch(pixel - image_.stride, 1);
    __builtin_prefetch(pixel, 1);
    __builtin_prefetch(pixel + image_.stride, 1);
    __builtin_prefetch(&background_[BackgroundIndex(x, y)]);
    __builtin_prefetch(&background_[BackgroundIndex(x, y + 1)]);
    __builtin_prefetch(&tiles_[static_cast<std::size_t>(TileIndex(x, y))], 1);
}

Colour ChangeTrackingSurface::VisibleAt(int x, int y) const {
    return packer_.Unpack(*PixelAt(x, y));
}

void ChangeTrackingSurface::ShowBackground() {
    for (int y = 0; y < image_.height; ++y) {
        std::uint32_t* row = PixelAt(0, y);
        for (int x = 0; x < image_.width; ++x) row[x] = packer_.Pack(background_[BackgroundIndex(x, y)]);
    }
    for (int index : dirtyTiles_) tiles_[index] = kClean;
    dirtyTiles_.clear();
}

std::vector<Rect> ChangeTrackingSurface::TakeChanges(int maxRects) {
    const std::size_t most = static_cast<std::size_t>(std::max(maxRects, 1));
    const bool merge = dirtyTiles_.size() > most;
    // Row by row when tiles are to be merged; else in the order they changed.
    if (merge) std::sort(dirtyTiles_.begin(), dirtyTiles_.end());

    std::vector<Rect> boxes;
    boxes.reserve(dirtyTiles_.size());
    for (int index : dirtyTiles_) {
        TileBox& box = tiles_[index];
        const int originX = (index % tilesAcross_) * kTileSize;
        const int originY = (index / tilesAcross_) * kTileSize;
        boxes.push_back(Rect{originX + box.minX, originY + box.minY, box.maxX - box.minX + 1,
                             box.maxY - box.minY + 1});
        box = kClean;
    }
    // The list keeps its room for the next tick: a colony changes about as
    // many tiles every tick.
    if (!merge) {
        dirtyTiles_.clear();
        return boxes;
    }
    const int across = tilesAcross_;
    const auto row = [across](int tile) { return tile / across; };
    auto merged = [&] {
        std::vector<Rect> rects =
            MergeRuns(dirtyTiles_, boxes, [&](int a, int b) { return b == a + 1 && row(a) == row(b); });
        if (rects.size() <= most) return rects;
        rects = MergeRuns(dirtyTiles_, boxes, [&](int a, int b) { return row(a) == row(b); });
        if (rects.size() <= most) return rects;
        const int rowsPerBand = (tilesDown_ + static_cast<int>(most) - 1) / static_cast<int>(most);
        return MergeRuns(dirtyTiles_, boxes,
                         [&](int a, int b) { return row(a) / rowsPerBand == row(b) / rowsPerBand; });
    }();
    dirtyTiles_.clear();
    return merged;
}

}  // namespace vermix
