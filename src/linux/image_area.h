// Which part of an area of the window vermix may send from its image. The
// image is the window's size when it was made; an exposure, or a whole
// paint after the window grew and before the image follows, may name
// pixels past it, and the server refuses a shared-memory image request that
// reaches past the image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/pixel_format.h"

namespace vermix::linux_saver {

// The part of `area` on a width x height image; nothing when none of it is.
inline std::optional<Rect> ClipToImage(const Rect& area, int width, int height) {
    // In 64 bits: an area's far edge may lie beyond the range of int.
    const std::int64_t left = std::max<std::int64_t>(area.x, 0);
    const std::int64_t top = std::max<std::int64_t>(area.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{area.x} + area.width, width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{area.y} + area.height, height);
    if (right <= left || bottom <= top) return std::nullopt;
    return Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                static_cast<int>(bottom - top)};
}

}  // namespace vermix::linux_saver
