/*
 * Builds an animated lossless WebP in three steps that must come in order. StartWebpAnimation
 * creates the encoder and sizes a reused RGB buffer. AddWebpFrame is called once per frame with
 * rising timestamps; it copies the frame into that buffer, wraps it in a picture and hands it to
 * the encoder. FinishWebpAnimation marks the end time, assembles the file and writes it out. The
 * encoder pointer, size and buffer live in WebpAnimation and are shared by all three; its
 * destructor deletes the encoder.
 */
#include "webp_io.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <memory>

#include "output_files.h"

namespace vermix::render {
namespace {

// libwebp's lossless effort, 0 (fastest) to 9 (smallest). Frames after the
// first are small changed areas, so a high level costs little.
constexpr int kLosslessLevel = 6;

// WebPPictureFree releases the pixel memory a picture allocated, not the struct, which lives on
// the stack in AddWebpFrame.
struct PictureFree {
    void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};

// Adds the encoder's own error text after a colon only when it is non-empty, e.g. "cannot encode a
// frame: " followed by that text.
std::string EncoderError(const WebpAnimation& animation, const char* what) {
    const char* detail = WebPAnimEncoderGetError(animation.encoder);
    return std::string(what) + (detail != nullptr && *detail != '\0' ? std::string(": ") + detail : std::string());
}

}  // namespace

// The encoder stays null when StartWebpAnimation failed or was never called.
WebpAnimation::~WebpAnimation() {
    if (encoder != nullptr) WebPAnimEncoderDelete(encoder);
}

std::string StartWebpAnimation(WebpAnimation& animation, int width, int height) {
    WebPAnimEncoderOptions options;
    // The init call fails when the linked libwebp does not match the headers.
    if (!WebPAnimEncoderOptionsInit(&options)) return "libwebp version mismatch";
    options.anim_params.loop_count = 0;  // for ever
    // No key frames after the first: the picture changes a little at a time
    // and is watched from the start, so every later frame is a difference.
    options.kmax = 0;
    // With mixing off, every frame is encoded the same way, so the lossless config holds for all
    // of them.
    options.allow_mixed = 0;
    animation.encoder = WebPAnimEncoderNew(width, height, &options);
    if (animation.encoder == nullptr) return "cannot start a WebP animation of " + std::to_string(width) + "x" +
                                             std::to_string(height);
    animation.width = width;
    animation.height = height;
    // Width is widened before multiplying so large sizes cannot overflow int; 1920x1080 gives
    // 6,220,800 bytes, three per pixel.
    animation.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return {};
}

std::string AddWebpFrame(WebpAnimation& animation, int timestampMs, const RgbFrame& frame) {
    if (frame.width != animation.width || frame.height != animation.height) return "frame of another size";
    const std::size_t stride = static_cast<std::size_t>(animation.width) * 3;
    // Each row lands at stride * y; for a width of 640 the stride is 1920 bytes.
    for (int y = 0; y < animation.height; ++y) frame.fillRow(y, animation.rgb.data() + stride * y);

    WebPConfig config;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, kLosslessLevel)) return "libwebp version mismatch";
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return "libwebp version mismatch";
    // Frees the picture's imported pixels on every return below, including encoder failure.
    std::unique_ptr<WebPPicture, PictureFree> owned(&picture);
    // Lossless encoding works from ARGB pixels, so the import converts the RGB buffer into that
    // form.
    picture.use_argb = 1;
    picture.width = animation.width;
    picture.height = animation.height;
    if (!WebPPictureImportRGB(&picture, animation.rgb.data(), static_cast<int>(stride))) return "out of memory";
    if (!WebPAnimEncoderAdd(animation.encoder, &picture, timestampMs, &config))
        return EncoderError(animation, "cannot encode a frame");
    return {};
}

std::string FinishWebpAnimation(WebpAnimation& animation, int endTimestampMs, std::FILE* file) {
    // A null frame only records when the last real frame stops being shown, giving it a duration.
    if (!WebPAnimEncoderAdd(animation.encoder, nullptr, endTimestampMs, nullptr))
        return EncoderError(animation, "cannot end the animation");
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(animation.encoder, &data)) return EncoderError(animation, "cannot assemble the file");
    // errno is cleared first so that a nonzero value after a short write was set by this write.
    errno = 0;
    const std::string failure = std::fwrite(data.bytes, 1, data.size, file) == data.size ? "" : WriteFailure();
    // The assembled bytes are freed whether the write succeeded or not.
    WebPDataClear(&data);
    return failure;
}

}  // namespace vermix::render
