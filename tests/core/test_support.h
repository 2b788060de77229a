// Helpers for steering and watching the core in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"
#include "core/random.h"
#include "core/surface.h"

namespace vermix::testing {

// The multiplicative inverse of the generator's multiplier modulo 2^32.
inline std::uint32_t InverseMultiplier() {
    const std::uint32_t a = 134775813u;
    std::uint32_t x = a;  // correct to 3 bits for odd a; each round doubles that
    for (int i = 0; i < 5; ++i) x *= 2u - a * x;
    return x;
}

// A state from which the next Random(n) returns `value`.
inline std::uint32_t StateBeforeDraw(std::uint32_t n, std::uint32_t value) {
    const std::uint64_t next = ((static_cast<std::uint64_t>(value) << 32) + n - 1) / n;
    return (static_cast<std::uint32_t>(next) - 1u) * InverseMultiplier();
}

// Advances a copy of a source by the given draws and returns its state.
inline std::uint32_t StateAfter(std::uint32_t state, std::initializer_list<std::uint32_t> draws) {
    RandomSource source{state};
    for (std::uint32_t n : draws) Random(source, n);
    return source.state;
}

// The image of a surface, row after row, without any padding.
inline std::vector<std::uint32_t> VisiblePixels(const ChangeTrackingSurface& surface) {
    const PixelBuffer& image = surface.Image();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = image.pixels + static_cast<std::size_t>(y) * image.stride;
        pixels.insert(pixels.end(), row, row + image.width);
    }
    return pixels;
}

struct PixelWrite {
    int x, y;
    Colour colour;
    bool operator==(const PixelWrite&) const = default;
};

// Records every pixel operation in order; the background is a pattern that
// tells where a colour was read from.
struct RecordingSurface final : PixelSurface {
    void WritePixel(int x, int y, Colour colour) override { writes.push_back({x, y, colour}); }
    Colour ReadBackground(int x, int y) override {
        reads.push_back({x, y, 0});
        return BackgroundAt(x, y);
    }
    static Colour BackgroundAt(int x, int y) {
        return Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0x5A);
    }
    std::vector<PixelWrite> writes;
    std::vector<PixelWrite> reads;
};

// Accepts writes inside width x height and checks nothing else: for sizes
// whose image would not fit in memory.
struct BoundsOnlySurface final : PixelSurface {
    BoundsOnlySurface(int w, int h) : width(w), height(h) {}
    void WritePixel(int x, int y, Colour) override {
        if (x >= 0 && y >= 0 && x < width && y < height) ++inside;
    }
    Colour ReadBackground(int x, int y) override {
        return (x >= 0 && y >= 0 && x < width && y < height) ? Rgb(0, 0, 0) : kInvalidColour;
    }
    int width, height;
    long inside = 0;
};

}  // namespace vermix::testing

namespace vermix::testing {

// The state one draw before `state`.
inline std::uint32_t StateBefore(std::uint32_t state) { return (state - 1u) * InverseMultiplier(); }

}  // namespace vermix::testing
