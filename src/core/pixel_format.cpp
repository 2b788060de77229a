/*
 * Converts colour values to and from pixels of a display's channel layout. The constructor derives
 * each channel's shift and width from its mask once. Pack takes the inline path when all three
 * channels are 8 bits, and otherwise PackNarrowed scales each one. Unpack extracts each field and
 * widens it back to 8 bits.
 */
#include "pixel_format.h"

#include <bit>

namespace vermix {
namespace {

ChannelLayout LayoutOf(std::uint32_t mask) {
    ChannelLayout layout;
    if (mask == 0) {
        layout.bits = 0;
        return layout;
    }
    // Shift is the mask's lowest set bit and bits the run of ones above it: mask 0x07E0 gives
    // shift 5 and bits 6.
    layout.shift = std::countr_zero(mask);
    layout.bits = std::countr_one(mask >> layout.shift);
    return layout;
}

// An 8-bit channel value scaled to `bits` bits, and back, rounding to nearest.
std::uint32_t Narrow(std::uint8_t value, const ChannelLayout& c) {
    if (c.bits == 8) return value;
    const std::uint32_t top = (1u << c.bits) - 1u;
    // Rounds to nearest: for 5 bits, 255 gives (255 * 31 + 127) / 255 = 31 and 128 gives (3968 +
    // 127) / 255 = 16.
    return (value * top + 127u) / 255u;
}

std::uint8_t Widen(std::uint32_t value, const ChannelLayout& c) {
    if (c.bits == 8) return static_cast<std::uint8_t>(value);
    const std::uint32_t top = (1u << c.bits) - 1u;
    return static_cast<std::uint8_t>((value * 255u + top / 2u) / top);
}

}  // namespace

PixelPacker::PixelPacker(const PixelFormat& format)
    : red(LayoutOf(format.redMask)),
      green(LayoutOf(format.greenMask)),
      blue(LayoutOf(format.blueMask)),
      eightBitChannels(red.bits == 8 && green.bits == 8 && blue.bits == 8) {}

std::uint32_t PixelPacker::PackNarrowed(Colour colour) const {
    std::uint32_t pixel = 0;
    if (red.bits) pixel |= Narrow(RedOf(colour), red) << red.shift;
    if (green.bits) pixel |= Narrow(GreenOf(colour), green) << green.shift;
    if (blue.bits) pixel |= Narrow(BlueOf(colour), blue) << blue.shift;
    return pixel;
}

Colour PixelPacker::Unpack(std::uint32_t pixel) const {
    auto channel = [pixel](const ChannelLayout& c) -> std::uint8_t {
        if (c.bits == 0) return 0;
        return Widen((pixel >> c.shift) & ((1u << c.bits) - 1u), c);
    };
    return Rgb(channel(red), channel(green), channel(blue));
}

}  // namespace vermix
