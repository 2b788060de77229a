// PNG reading and writing through libpng, with libpng's errors turned into
// messages instead of long jumps out of the caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vermix::render {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row
    // How the file stored it (PNG_COLOR_TYPE_*, bits per sample).
    int fileColourType = 0, fileBitDepth = 0;
};

// Reads any PNG that libpng can decode as 8-bit RGB: palettes and grey are
// expanded, 16-bit samples scaled down, alpha dropped. With expectWidth and
// expectHeight above 0, a file of another size fails before its pixels are
// decoded. Returns an error message naming the file, empty on success.
std::string ReadPngAsRgb(const std::string& path, RgbImage& image, int expectWidth = 0, int expectHeight = 0);
// The same from a file open for reading at its start; `name` stands for it
// in messages.
std::string ReadPngAsRgb(std::FILE* file, const std::string& name, RgbImage& image, int expectWidth = 0,
                         int expectHeight = 0);

enum class PngKind { Rgb, Grey };

// Writes an 8-bit PNG, RGB or grey, to an open file; fillRow(y, row) fills
// row y (3 or 1 bytes a pixel) just before it is written, so the image is
// never held twice. Returns an error message, empty on success.
std::string WritePng(std::FILE* file, int width, int height, PngKind kind,
                     const std::function<void(int y, std::uint8_t* row)>& fillRow);

}  // namespace vermix::render
