// The pixel surface every front end draws through: an image in memory that
// the step paints, the clean background it reads, and a record of which
// areas a tick changed, so that a front end sends its window system only
// those few rectangles instead of whole frames or single pixels. The image
// is plain 32-bit pixels in the display's channel layout: a Windows DIB
// section, an X image in shared memory, or memory of the surface's own.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel_format.h"
#include "surface.h"

namespace vermix {

// Changed pixels are grouped by tiles of this size; one tile's changes go out
// as the smallest rectangle that holds them.
constexpr int kTileSize = 32;

// At most this many rectangles are handed out per tick, however many
// crawlers there are: beyond it neighbouring tiles are merged, so the number
// of window-system calls per tick stays small and bounded.
constexpr int kMaxChangeRects = 64;

// The colours of an image, row after row (its background as the surface
// wants it, when the image holds a captured screen).
std::vector<Colour> ImageColours(const PixelBuffer& image, const PixelFormat& format);

class ChangeTrackingSurface final : public PixelSurface {
public:
    // Over an image the front end owns. `background` holds width x height
    // colour values, row after row; missing ones are black.
    ChangeTrackingSurface(PixelBuffer image, const PixelFormat& format, std::vector<Colour> background);
    // Over an image of its own, in the default format.
    ChangeTrackingSurface(int width, int height, std::vector<Colour> background);

    ChangeTrackingSurface(const ChangeTrackingSurface&) = delete;
    ChangeTrackingSurface& operator=(const ChangeTrackingSurface&) = delete;

    void WritePixel(int x, int y, Colour colour) override;
    Colour ReadBackground(int x, int y) override;
    void Prefetch(int x, int y) override;

    // Paints the clean background over the whole image (the first paint;
    // the caller presents it whole once) and forgets earlier changes.
    void ShowBackground();

    // The areas written since the last call, then starts recording afresh.
    // (A write of the colour a pixel already has counts too: finding out
    // would cost a read of the image at every write.) Each tile that
    // holds a changed pixel gives the smallest rectangle around its changes,
    // in the order the tiles first changed; when that would be more than
    // `maxRects`, neighbouring tiles are merged (along a row, then whole
    // rows, then bands of rows) until it is not. The rectangles never
    // overlap and together hold every changed pixel.
    std::vector<Rect> TakeChanges(int maxRects = kMaxChangeRects);

    // From now on notes in `log` the offset (y * stride + x) of every pixel
    // written inside the image, once for a pixel written twice in a row (a
    // head is painted twice as it moves); null stops. A front end whose
    // buffers take turns copies those pixels alone into the one that missed
    // them: a tick writes a few thousand, spread over most of the tiles.
    void LogWrites(std::vector<std::uint32_t>* log) { log_ = log; }

    int Width() const { return image_.width; }
    int Height() const { return image_.height; }
    const PixelBuffer& Image() const { return image_; }
    const PixelFormat& Format() const { return format_; }
    // What the image shows at (x, y), as a colour value; (x, y) inside.
    Colour VisibleAt(int x, int y) const;

    // The changed pixels of one tile, in its own coordinates; maxX < 0 when clean.
    struct TileBox {
        std::int16_t minX, minY, maxX, maxY;
    };

private:
    [[gnu::noinline]] void FirstChangeIn(int index, std::int16_t x, std::int16_t y);

    std::vector<std::uint32_t> ownPixels_;
    PixelBuffer image_;
    PixelFormat format_;
    PixelPacker packer_;
    // Kept in blocks of 4 x 4 pixels, one cache line each: the pixels a
    // crawler reads (a tail and the pixel below it, and the same a step
    // later) mostly share one.
    std::vector<Colour> background_;
    int blocksAcross_;
    std::size_t BackgroundIndex(int x, int y) const {
        return (static_cast<std::size_t>(y >> 2) * blocksAcross_ + static_cast<std::size_t>(x >> 2)) * 16 +
               static_cast<std::size_t>((y & 3) * 4 + (x & 3));
    }
    int tilesAcross_;
    int tilesDown_;
    int TileIndex(int x, int y) const { return (y / kTileSize) * tilesAcross_ + x / kTileSize; }
    // Where pixel (x, y) lies in the image, in pixels from the first: the
    // offset the write log notes too.
    std::size_t OffsetOf(int x, int y) const { return static_cast<std::size_t>(y) * image_.stride + x; }
    std::uint32_t* PixelAt(int x, int y) const { return image_.pixels + OffsetOf(x, y); }
    std::vector<TileBox> tiles_;
    std::vector<int> dirtyTiles_;
    std::vector<std::uint32_t>* log_ = nullptr;
};

}  // namespace vermix
