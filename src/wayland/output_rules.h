// The rules vermix-wayland applies to the outputs it covers, apart from any
// compositor so that they are tested natively: how an output's
// captured picture, in whatever layout the compositor handed it over,
// becomes the picture the user saw.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "background.h"
#include "core/pixel_format.h"

namespace vermix::wayland {

// A screen capture as the compositor wrote it: rows of 32-bit pixels in one
// of the wl_shm formats below, bottom row first when `yInverted`, in the
// output's own orientation (before its transform, a wl_output_transform
// value 0 to 7, turns it the way the user sees it).
struct CapturedFrame {
    const std::uint8_t* bytes = nullptr;
    std::uint32_t format = 0;
    int width = 0, height = 0, stride = 0;  // stride in bytes
    bool yInverted = false;
    int transform = 0;
};

// The wl_shm formats a capture may come in: 8 or 10 bits a channel, red
// first or blue first, with or without alpha (which is ignored).
bool IsCaptureFormat(std::uint32_t format);

// The picture the output showed, upright; nothing when the frame's format is
// not one of the capture formats or its stride cannot hold a row.
std::optional<linux_saver::Picture> PictureFromFrame(const CapturedFrame& frame);

// The damage to report for areas copied into a buffer: one rectangle per band
// of `bandHeight` rows, holding every area that starts in it. A compositor
// that redraws damage area by area does a few wide bands far more cheaply
// than hundreds of small boxes, while the copy itself is cheapest box by box.
std::vector<Rect> DamageBands(const std::vector<Rect>& areas, int bandHeight);

}  // namespace vermix::wayland
