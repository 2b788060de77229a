// vermix-render's --background loader: any bytes as the PNG file, for a field
// whose size comes from the first four bytes (1 to 512 on each side), so
// that a header may agree with the field or lie about it. Any colour type,
// bit depth, interlacing and chunk order the bytes make.
//
// libpng is a system library, built without the fuzzer's coverage, so the
// fuzzer cannot learn its checksums: every chunk's CRC is put right before
// the bytes are read, so that changed chunk data reaches the decoder instead
// of failing the checksum.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "png_io.h"
#include "require.h"

using vermix::fuzz::IsOneLine;
using vermix::fuzz::Require;

namespace {

constexpr int kMaxSide = 512;

int Side(const std::uint8_t* bytes) { return 1 + (bytes[0] | (bytes[1] << 8)) % kMaxSide; }

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void RepairChunkCrcs(std::vector<std::uint8_t>& png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = Be32(&png[at]);
        if (length > png.size() - at - 12) break;
        const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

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
    std::vector<std::uint8_t> png(data + 4, data + size);
    RepairChunkCrcs(png);
    std::FILE* file = fmemopen(png.data(), png.size(), "rb");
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
