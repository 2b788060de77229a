// Animated, lossless WebP through libwebp's animation encoder. Frames are
// encoded as they come (each as the part that changed since the one before)
// and the file is put together and written at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"

struct WebPAnimEncoder;

namespace vermix::render {

struct WebpAnimation {
    WebpAnimation() = default;
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;
    ~WebpAnimation();

    WebPAnimEncoder* encoder = nullptr;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // the frame being added, reused
};

// Starts an animation of width x height that loops for ever. Returns an
// error message, empty on success.
std::string StartWebpAnimation(WebpAnimation& animation, int width, int height);

// Adds a frame of the animation's size, shown from timestampMs on (frames
// come in increasing time). Returns an error message, empty on success.
std::string AddWebpFrame(WebpAnimation& animation, int timestampMs, const RgbFrame& frame);

// Ends the last frame at endTimestampMs and writes the whole file to an
// open file. Returns an error message, empty on success.
std::string FinishWebpAnimation(WebpAnimation& animation, int endTimestampMs, std::FILE* file);

}  // namespace vermix::render
