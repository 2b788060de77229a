// vermix-render's --background loader: any bytes as the PNG file, for a field
// whose size comes from the first four bytes (1 to 512 on each side), so
// that a header may agree with the field or lie about it. Any colour type,
// bit depth, interlacing and chunk order the bytes make.
#include <cstdint>
#include <cstdio>
#include <string>

#include "png_io.h"
#include "require.h"

using vermix::fuzz::IsOneLine;
using vermix::fuzz::Require;

namespace {

constexpr int kMaxSide = 512;

int Side(const std::uint8_t* bytes) { return 1 + (bytes[0] | (bytes[1] << 8)) % kMaxSide; }

bool KnownFormat(int colourType, int bitDepth) {
    switch (colourType) {
        case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6: return bitDepth == 8 || bitDepth == 16;
        default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int width = Side(data);
    const int height = Side(data + 2);
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 4), size - 4, "rb");
    if (file == nullptr) return 0;  // no bytes left: fmemopen takes no empty buffer
    vermix::render::RgbImage image;
    const std::string error = vermix::render::ReadPngAsRgb(file, "background.png", image, width, height);
    std::fclose(file);
    if (!error.empty()) {
        Require(IsOneLine(error), "an error is one line of text");
        return 0;
    }
    Require(image.width == width && image.height == height, "a background has the field's size");
    Require(image.rgb.size() == static_cast<std::size_t>(width) * height * 3, "three bytes a pixel");
    Require(KnownFormat(image.fileColourType, image.fileBitDepth), "the stored format is one PNG allows");
    return 0;
}
