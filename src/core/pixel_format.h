// The vocabulary front ends share for images they hand to a window system:
// 32-bit pixels in a display's channel layout, an image of them in memory,
// and rectangles of it.
#pragma once

#include <cstdint>

#include "colour.h"

namespace vermix {

// Where red, green and blue sit in a 32-bit pixel (a true-colour visual's
// masks, each a run of 1 to 16 bits). The default is the layout of a 32-bit
// Windows DIB and of the usual 24-bit X visual: 0x00RRGGBB.
struct PixelFormat {
    std::uint32_t redMask = 0x00FF0000u;
    std::uint32_t greenMask = 0x0000FF00u;
    std::uint32_t blueMask = 0x000000FFu;
};

struct ChannelLayout {
    int shift = 0;
    int bits = 8;
};

// Converts between Windows colour values and pixels of one format.
struct PixelPacker {
    explicit PixelPacker(const PixelFormat& format);
    // Inline: the step packs every pixel it writes, and nearly every
    // display has 8-bit channels.
    std::uint32_t Pack(Colour colour) const {
        if (!eightBitChannels) return PackNarrowed(colour);
        return (static_cast<std::uint32_t>(RedOf(colour)) << red.shift) |
               (static_cast<std::uint32_t>(GreenOf(colour)) << green.shift) |
               (static_cast<std::uint32_t>(BlueOf(colour)) << blue.shift);
    }
    Colour Unpack(std::uint32_t pixel) const;
    ChannelLayout red, green, blue;
    bool eightBitChannels;

private:
    std::uint32_t PackNarrowed(Colour colour) const;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A width x height image whose row y starts at pixels + y * stride.
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int width = 0;
    int height = 0;
};

}  // namespace vermix
