/*
 * Checks the PNG reader and writer against files written directly through libpng. RawPng describes
 * a file in its stored form and WriteRaw writes it, so the reader can be given bit depths, colour
 * types, palettes and interlacing beyond what WritePng makes. PngTest gives each test a scratch
 * directory that is removed afterwards. The tests check that every stored format reads as 8-bit
 * RGB, that bad or mismatched files give a message naming the file, and that what WritePng writes
 * reads back unchanged.
 */
#include "png_io.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vermix::render {
namespace {

namespace fs = std::filesystem;

// Writes a PNG in exactly the stored form given, which the renderer's own
// writer (8-bit RGB or grey only) cannot produce.
struct RawPng {
    // Bit depth and colour type take libpng's IHDR values, such as PNG_COLOR_TYPE_PALETTE.
    int width, height, bitDepth, colourType;
    std::vector<std::vector<std::uint8_t>> rows;  // bytes as stored, before filtering
    // The palette is written as a PLTE chunk only when it is not empty. Transparency is likewise
    // written as tRNS, holding one alpha per palette index starting from the first.
    std::vector<png_color> palette;
    std::vector<std::uint8_t> transparency;
    bool interlaced = false;
};

// The palette and transparency must be set before png_write_info writes the header chunks. When
// Adam7 is chosen, png_write_image splits the full rows into the interlace passes itself.
void WriteRaw(const fs::path& path, const RawPng& raw) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raw.width), static_cast<png_uint_32>(raw.height), raw.bitDepth,
                 raw.colourType, raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!raw.palette.empty()) png_set_PLTE(png, info, raw.palette.data(), static_cast<int>(raw.palette.size()));
    if (!raw.transparency.empty())
        png_set_tRNS(png, info, raw.transparency.data(), static_cast<int>(raw.transparency.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng takes non-const row pointers, though here it only reads the rows.
    for (const auto& row : raw.rows) rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

class PngTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps separate test processes from sharing a directory.
        dir = fs::temp_directory_path() / ("vermix-png-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

struct FormatCase {
    const char* name;
    RawPng raw;
    std::vector<std::uint8_t> expectedRgb;
};

RawPng Gradient9x3Interlaced() {
    // Every pixel differs, since the third sample x + 9y counts 0 to 26. A reader that puts an
    // interlace pass in the wrong place therefore cannot match.
    RawPng raw{9, 3, 8, PNG_COLOR_TYPE_RGB, {}, {}, {}, true};
    for (int y = 0; y < 3; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < 9; ++x)
            for (int v : {x * 20, y * 50, x + y * 9}) row.push_back(static_cast<std::uint8_t>(v));
        raw.rows.push_back(row);
    }
    return raw;
}

// Expands each grey level into three equal RGB samples.
std::vector<std::uint8_t> Grey(std::initializer_list<int> levels) {
    std::vector<std::uint8_t> rgb;
    for (int level : levels)
        for (int i = 0; i < 3; ++i) rgb.push_back(static_cast<std::uint8_t>(level));
    return rgb;
}

// 16-bit samples scale to 8 bits, so 0x8080 gives 128. In grey1 the bits run left to right, with 1
// read as white. In the 4-bit palette case the bytes 0x10 0x20 hold indices 1, 0, 2 and a padding
// nibble, mapped to palette entries with their alpha ignored. An empty expectedRgb means the
// stored rows are the expected RGB.
const FormatCase kFormats[] = {
    {"rgb8", {2, 2, 8, PNG_COLOR_TYPE_RGB, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 100, 110, 120}}, {}, {}},
     {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}},
    // 16-bit samples scale to 8 bits; alpha is dropped, not blended.
    {"rgba16",
     {2, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA,
      {{0xFF, 0xFF, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x12, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0xFF}}, {}, {}},
     {255, 128, 0, 18, 0, 255}},
    {"grey1", {8, 1, 1, PNG_COLOR_TYPE_GRAY, {{0b10100001}}, {}, {}}, Grey({255, 0, 255, 0, 0, 0, 0, 255})},
    {"grey16", {2, 1, 16, PNG_COLOR_TYPE_GRAY, {{0x40, 0x40, 0xFF, 0xFF}}, {}, {}}, Grey({64, 255})},
    {"grey-alpha8", {2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{90, 0, 250, 255}}, {}, {}}, Grey({90, 250})},
    {"palette4-with-transparency",
     {3, 1, 4, PNG_COLOR_TYPE_PALETTE, {{0x10, 0x20}}, {{1, 2, 3}, {200, 100, 50}, {7, 8, 9}}, {255, 0}},
     {200, 100, 50, 1, 2, 3, 7, 8, 9}},
    {"rgb8-interlaced", Gradient9x3Interlaced(), {}},
};

TEST_F(PngTest, ReadsEveryStoredFormatAsRgb) {
    for (const FormatCase& format : kFormats) {
        SCOPED_TRACE(format.name);
        const fs::path path = dir / (std::string(format.name) + ".png");
        WriteRaw(path, format.raw);
        RgbImage image;
        // An empty string means the file was read.
        ASSERT_EQ(ReadPngAsRgb(path, image), "");
        EXPECT_EQ(image.width, format.raw.width);
        EXPECT_EQ(image.height, format.raw.height);
        // fileColourType reports the colour type as stored, not the RGB it was converted to.
        EXPECT_EQ(image.fileColourType, format.raw.colourType);
        std::vector<std::uint8_t> expected = format.expectedRgb;
        if (expected.empty())
            for (const auto& row : format.raw.rows) expected.insert(expected.end(), row.begin(), row.end());
        EXPECT_EQ(image.rgb, expected);
    }
}

TEST_F(PngTest, RefusesBadFilesWithAMessageNamingThem) {
    const fs::path missing = dir / "missing.png";
    const fs::path text = dir / "notes.png";
    // The text file and the zero-byte file both fail as not being PNG.
    std::ofstream(text) << "not a picture at all";
    const fs::path empty = dir / "empty.png";
    std::ofstream(empty).flush();
    const fs::path wrongSize = dir / "small.png";
    // A valid 2x2 file, read below with 3x2 expected.
    WriteRaw(wrongSize, kFormats[0].raw);
    // A real PNG cut short in its image data.
    const fs::path truncated = dir / "truncated.png";
    WriteRaw(truncated, Gradient9x3Interlaced());
    // IEND takes 12 bytes, so cutting 20 also removes the end of the IDAT chunk.
    fs::resize_file(truncated, fs::file_size(truncated) - 20);

    struct Case {
        fs::path path;
        int expectWidth, expectHeight;
        const char* message;
    } cases[] = {
        {missing, 0, 0, "cannot read"},   {text, 0, 0, "is not a PNG file"},
        {empty, 0, 0, "is not a PNG file"}, {wrongSize, 3, 2, "is 2x2, expected 3x2"},
        {dir, 0, 0, "cannot read"},        {truncated, 0, 0, "cannot decode"},
    };
    // The directory itself must fail with the same "cannot read" as a missing file. Each message
    // must contain both its cause and the full path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RgbImage image;
        const std::string error = ReadPngAsRgb(c.path, image, c.expectWidth, c.expectHeight);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
    }
}

TEST_F(PngTest, WritesRgbAndGreyThatReadBack) {
    for (PngKind kind : {PngKind::Rgb, PngKind::Grey}) {
        const fs::path path = dir / "written.png";
        const int channels = kind == PngKind::Rgb ? 3 : 1;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // WritePng asks for each row through the callback, which fills 5 pixels of 1 or 3 samples
        // with y*40 + i.
        EXPECT_EQ(WritePng(file, 5, 3, kind,
                           [&](int y, std::uint8_t* row) {
                               for (int i = 0; i < 5 * channels; ++i) row[i] = static_cast<std::uint8_t>(y * 40 + i);
                           }),
                  "");
        std::fclose(file);

        RgbImage image;
        ASSERT_EQ(ReadPngAsRgb(path, image), "");
        // Both kinds are stored at 8 bits, RGB as colour type RGB and grey as GRAY.
        EXPECT_EQ(image.fileColourType, kind == PngKind::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY);
        EXPECT_EQ(image.fileBitDepth, 8);
        // Grey reads back with all three samples equal to the written byte y*40 + x. RGB gives
        // y*40 + 3x + c.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(image.rgb[static_cast<std::size_t>((y * 5 + x) * 3 + c)],
                              y * 40 + (kind == PngKind::Rgb ? x * 3 + c : x));
    }
}

}  // namespace
}  // namespace vermix::render
