#include "png_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "output_files.h"

namespace vermix::render {
namespace {

// libpng reports a fatal error by calling this and never returning; the
// message is kept for the caller and control goes back to the setjmp.
struct ErrorSink {
    char message[256] = "";
    std::FILE* file = nullptr;  // where an encoder writes
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings (an odd colour profile, a bad ancillary chunk) do not stop the
// picture and must not clutter the tool's output.
void OnPngWarning(png_structp, png_const_charp) {}

// libpng's own writer reports a failed write as "Write Error"; this one
// says why (a full disk, a quota), while errno still tells.
void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<ErrorSink*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, sink->file) == length) return;
    png_error(png, WriteFailure());
}

void FlushFile(png_structp png) {
    auto* sink = static_cast<ErrorSink*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(sink->file) != 0) png_error(png, WriteFailure());
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// libpng could not make its structures; always false.
bool OutOfMemory(ErrorSink& sink) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return false;
}

// Everything between setjmp and the end of this function is plain data or
// libpng calls, so a long jump from libpng skips no destructor; the image is
// owned by the caller.
bool DecodeRgb(std::FILE* file, RgbImage& image, int expectWidth, int expectHeight, ErrorSink& sink,
               bool& wrongSize) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
    if (png == nullptr) return OutOfMemory(sink);
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return OutOfMemory(sink);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    image.fileColourType = png_get_color_type(png, info);
    image.fileBitDepth = png_get_bit_depth(png, info);
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    if (expectWidth > 0 && (width != static_cast<png_uint_32>(expectWidth) ||
                            height != static_cast<png_uint_32>(expectHeight))) {
        wrongSize = true;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    image.rgb.assign(stride * height, 0);
    // Interlaced images come in passes, each refining rows already read, so
    // every pass reads into the rows of the image itself.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, image.rgb.data() + stride * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool EncodeRows(std::FILE* file, int width, int height, PngKind kind,
                const std::function<void(int y, std::uint8_t* row)>& fillRow, std::vector<std::uint8_t>& row,
                ErrorSink& sink) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
    if (png == nullptr) return OutOfMemory(sink);
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return OutOfMemory(sink);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    sink.file = file;
    png_set_write_fn(png, &sink, WriteToFile, FlushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 kind == PngKind::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // fillRow returns before libpng runs again, so a long jump never
        // crosses its frame.
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string ReadPngAsRgb(const std::string& path, RgbImage& image, int expectWidth, int expectHeight) {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return "cannot read '" + path + "': " + std::strerror(errno);
    return ReadPngAsRgb(file.get(), path, image, expectWidth, expectHeight);
}

std::string ReadPngAsRgb(std::FILE* file, const std::string& path, RgbImage& image, int expectWidth,
                         int expectHeight) {
    errno = 0;
    png_byte signature[8] = {};
    const std::size_t got = std::fread(signature, 1, sizeof signature, file);
    if (got != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
        if (std::ferror(file)) return "cannot read '" + path + "': " + std::strerror(errno);
        return "'" + path + "' is not a PNG file";
    }
    std::rewind(file);

    ErrorSink sink;
    bool wrongSize = false;
    if (!DecodeRgb(file, image, expectWidth, expectHeight, sink, wrongSize)) {
        if (wrongSize)
            return "'" + path + "' is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                   ", expected " + std::to_string(expectWidth) + "x" + std::to_string(expectHeight);
        image.rgb.clear();
        return "cannot decode '" + path + "': " + sink.message;
    }
    return {};
}

std::string WritePng(std::FILE* file, int width, int height, PngKind kind,
                     const std::function<void(int y, std::uint8_t* row)>& fillRow) {
    ErrorSink sink;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * (kind == PngKind::Rgb ? 3 : 1));
    if (!EncodeRows(file, width, height, kind, fillRow, row, sink)) return sink.message;
    return {};
}

}  // namespace vermix::render
