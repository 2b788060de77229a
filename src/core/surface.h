// The only way the animation reaches a screen: two pixel operations that a
// front end provides over a GDI window, an X11 window or an image in memory.
#pragma once

#include "colour.h"

namespace vermix {

struct PixelSurface {
    virtual ~PixelSurface() = default;
    // Paints one pixel of the visible surface at once. A point outside the
    // surface is dropped without complaint.
    virtual void WritePixel(int x, int y, Colour colour) = 0;
    // The colour of the clean background at (x, y); kInvalidColour outside it
    // (its write lands outside as well, so it has no effect).
    virtual Colour ReadBackground(int x, int y) = 0;
    // A hint, changing nothing: the pixels around (x, y) will soon be
    // written and the background under them read. A surface in memory can
    // start loading them.
    virtual void Prefetch(int /*x*/, int /*y*/) {}
};

}  // namespace vermix
