/*
 * Turns a frame captured from an output into the upright picture the user saw, and groups copied
 * areas into damage bands. PictureFromFrame looks up the frame's channel layout in LayoutOf and
 * sizes the picture by the transform. For each upright pixel, BufferPoint finds where it lies in
 * the buffer, the row is flipped when yInverted, and each channel keeps its top 8 bits.
 * IsCaptureFormat asks the same table, so any format it accepts is one PictureFromFrame can read.
 * DamageBands stands apart and only reshapes rectangles.
 */
#include "output_rules.h"

#include <algorithm>
#include <cstring>

namespace vermix::wayland {
namespace {

// wl_shm format codes (the DRM fourcc codes, but for the first two).
constexpr std::uint32_t kArgb8888 = 0;
constexpr std::uint32_t kXrgb8888 = 1;
// Packs four characters with the first in the lowest byte, so Fourcc('X', 'B', '2', '4') has 'X'
// in bits 0 to 7.
constexpr std::uint32_t Fourcc(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
           (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}
constexpr std::uint32_t kAbgr8888 = Fourcc('A', 'B', '2', '4');
constexpr std::uint32_t kXbgr8888 = Fourcc('X', 'B', '2', '4');
constexpr std::uint32_t kXrgb2101010 = Fourcc('X', 'R', '3', '0');
constexpr std::uint32_t kArgb2101010 = Fourcc('A', 'R', '3', '0');
constexpr std::uint32_t kXbgr2101010 = Fourcc('X', 'B', '3', '0');
constexpr std::uint32_t kAbgr2101010 = Fourcc('A', 'B', '3', '0');

struct Layout {
    // Green's shift always equals bits: 8 for red at 16 and blue at 0, or 10 for red at 20 and
    // blue at 0. So PictureFromFrame reads green at shift `bits`.
    int redShift, blueShift, bits;  // green sits between red and blue
};

std::optional<Layout> LayoutOf(std::uint32_t format) {
    switch (format) {
        // For example, an XRGB8888 pixel 0x00FF8040 gives red 0xFF (shift 16), green 0x80 (shift
        // 8) and blue 0x40 (shift 0). The top byte, alpha or padding, is never read.
        case kArgb8888: case kXrgb8888: return Layout{16, 0, 8};
        case kAbgr8888: case kXbgr8888: return Layout{0, 16, 8};
        case kXrgb2101010: case kArgb2101010: return Layout{20, 0, 10};
        case kXbgr2101010: case kAbgr2101010: return Layout{0, 20, 10};
        default: return std::nullopt;
    }
}

// Where the upright picture's pixel (x, y) lies in the output's own
// orientation, for an upright picture of width x height. The output's
// transform turns what it holds the way the user sees it, so this is that
// transform's inverse: each quarter turn goes the other way, flipped or not.
void BufferPoint(int transform, int width, int height, int x, int y, int& bx, int& by) {
    // Here width and height are the upright picture's. With transform 1 and an upright 1080x1920
    // picture from a 1920x1080 buffer, upright (0, 0) maps to buffer (0, 1079): bx = y, by = 1080
    // - 1 - 0.
    switch (transform & 7) {
        case 0: bx = x; by = y; break;
        case 1: bx = y; by = width - 1 - x; break;               // 90
        case 2: bx = width - 1 - x; by = height - 1 - y; break;  // 180
        case 3: bx = height - 1 - y; by = x; break;              // 270
        case 4: bx = width - 1 - x; by = y; break;               // flipped
        case 5: bx = y; by = x; break;                           // flipped 90
        case 6: bx = x; by = height - 1 - y; break;              // flipped 180
        default: bx = height - 1 - y; by = width - 1 - x; break;  // flipped 270
    }
}

}  // namespace

// Each area goes to band r.y / bandHeight, so bandHeight must be positive. With bandHeight 64,
// areas {0,10,5,5} and {100,60,10,20} both start in band 0 and join into {0,10,110,70}. A band's
// box may reach below its band and overlap the next band's box.
std::vector<Rect> DamageBands(const std::vector<Rect>& areas, int bandHeight) {
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<std::optional<Box>> bands;
    for (const Rect& r : areas) {
        // Empty areas and areas above the top are skipped, so they never grow a band.
        if (r.width <= 0 || r.height <= 0 || r.y < 0) continue;
        const auto band = static_cast<std::size_t>(r.y / bandHeight);
        if (band >= bands.size()) bands.resize(band + 1);
        const Box box{r.x, r.y, r.x + r.width, r.y + r.height};
        if (!bands[band]) {
            bands[band] = box;
        } else {
            Box& b = *bands[band];
            b = {std::min(b.left, box.left), std::min(b.top, box.top), std::max(b.right, box.right),
                 std::max(b.bottom, box.bottom)};
        }
    }
    std::vector<Rect> damage;
    // Bands no area started in stay empty and give nothing, and the rest come out top to bottom.
    for (const auto& b : bands)
        if (b) damage.push_back({b->left, b->top, b->right - b->left, b->bottom - b->top});
    return damage;
}

bool IsCaptureFormat(std::uint32_t format) { return LayoutOf(format).has_value(); }

std::optional<linux_saver::Picture> PictureFromFrame(const CapturedFrame& frame) {
    const auto layout = LayoutOf(frame.format);
    // The caller keeps `bytes`, which must hold `height` rows of `stride` bytes. A stride below
    // width * 4 could not hold a row of 4-byte pixels.
    if (!layout || frame.bytes == nullptr || frame.width <= 0 || frame.height <= 0 ||
        frame.stride < frame.width * 4)
        return std::nullopt;
    // Odd transforms (90, 270 and their flipped forms) swap the sides: a 1920x1080 buffer with
    // transform 1 becomes a 1080x1920 picture.
    const bool quarterTurn = (frame.transform & 1) != 0;
    linux_saver::Picture picture;
    picture.width = quarterTurn ? frame.height : frame.width;
    picture.height = quarterTurn ? frame.width : frame.height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // For 10 bits, the mask is 0x3FF and drop is 2, so 1023 becomes 255. For 8 bits, drop is 0.
    const std::uint32_t mask = (1u << layout->bits) - 1;
    const int drop = layout->bits - 8;  // keep each channel's top 8 bits
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            int bx = 0, by = 0;
            BufferPoint(frame.transform, picture.width, picture.height, x, y, bx, by);
            // The flip comes after BufferPoint because `by` counts rows in the buffer's
            // orientation, and with yInverted the buffer's first row is its bottom one.
            const int row = frame.yInverted ? frame.height - 1 - by : by;
            std::uint32_t pixel = 0;
            // memcpy reads the four bytes as one value whatever their alignment.
            std::memcpy(&pixel, frame.bytes + static_cast<std::size_t>(row) * frame.stride + std::size_t{4} * bx, 4);
            const auto channel = [&](int shift) {
                return static_cast<std::uint8_t>(((pixel >> shift) & mask) >> drop);
            };
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] =
                Rgb(channel(layout->redShift), channel(layout->bits), channel(layout->blueShift));
        }
    }
    return picture;
}

}  // namespace vermix::wayland
