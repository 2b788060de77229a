// Colours as 32-bit Windows colour values, so that every front end can hand
// them to its own pixel call unchanged or unpack them the same way.
#pragma once

#include <cstdint>

namespace vermix {

using Colour = std::uint32_t;

constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<Colour>(r) | (static_cast<Colour>(g) << 8) | (static_cast<Colour>(b) << 16);
}

// Palette-relative form: on a true-colour surface the same pixel as Rgb().
constexpr Colour PaletteRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Rgb(r, g, b) | 0x02000000u;
}

constexpr std::uint8_t RedOf(Colour c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(Colour c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(Colour c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// What a background read outside the background gives (GDI's CLR_INVALID).
constexpr Colour kInvalidColour = 0xFFFFFFFFu;

constexpr Colour kHeadWhite = PaletteRgb(255, 255, 255);
constexpr Colour kBodyCream = PaletteRgb(255, 240, 192);
constexpr Colour kUnderBrown = PaletteRgb(128, 64, 0);

}  // namespace vermix
