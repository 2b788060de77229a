/*
 * Keeps a saver window's picture in memory. CreateBackBuffer selects a 32-bit top-down DIB into a
 * memory DC, fills its bits from the screen, from an earlier field's background or with black, and
 * wraps them in a ChangeTrackingSurface whose background is that picture. Each tick draws through
 * SurfaceForDrawing, then PresentChanges blits only the rectangles the surface reports, while
 * PaintFromBuffer serves repaints from the same DC. ReleaseBackBuffer undoes creation in reverse
 * and resets the struct, so a failed creation leaves it empty.
 */
#include "animation/back_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// A top-down 32-bit DIB: pixel (x, y) is the DWORD at bits + y * width + x,
// laid out 0x00RRGGBB, the surface's default format.
HBITMAP CreateTopDownDib(HDC reference, int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the window's top row and matches the
    // surface's y.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool CopyScreen(HDC target, int width, int height, const FieldPicture& picture) {
    if (picture.screen == nullptr) return false;
    const RECT& source = picture.source;
    const int sourceWidth = source.right - source.left, sourceHeight = source.bottom - source.top;
    // Equal sizes copy pixel for pixel; otherwise the source rectangle is scaled to the field,
    // e.g. a 1920x1080 source into a 960x540 field goes through StretchBlt.
    const BOOL copied = sourceWidth == width && sourceHeight == height
                            ? BitBlt(target, 0, 0, width, height, picture.screen, source.left, source.top, SRCCOPY)
                            : StretchBlt(target, 0, 0, width, height, picture.screen, source.left, source.top,
                                         sourceWidth, sourceHeight, SRCCOPY);
    return copied != FALSE;
}

// Copies only where the old and new sizes overlap: an 800x600 background into a 1024x768 field
// fills x below 800 and y below 600, and the rest stays black.
std::vector<vermix::Colour> KeptColours(vermix::ChangeTrackingSurface& kept, int width, int height) {
    std::vector<vermix::Colour> colours(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                        vermix::Rgb(0, 0, 0));
    for (int y = 0; y < std::min(height, kept.Height()); ++y)
        for (int x = 0; x < std::min(width, kept.Width()); ++x)
            colours[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                kept.ReadBackground(x, y);
    return colours;
}

}  // namespace

bool CreateBackBuffer(BackBuffer& buffer, int width, int height, const FieldPicture& picture) {
    if (width <= 0 || height <= 0) return false;
    void* bits = nullptr;
    buffer.dc = CreateCompatibleDC(nullptr);
    buffer.bitmap = buffer.dc != nullptr ? CreateTopDownDib(buffer.dc, width, height, &bits) : nullptr;
    if (buffer.bitmap == nullptr || bits == nullptr) {
        ReleaseBackBuffer(buffer);
        return false;
    }
    buffer.previous = SelectObject(buffer.dc, buffer.bitmap);

    // A kept picture skips the screen copy. The bits are cleared whenever nothing was captured,
    // the kept case included, so the kept colours reach them only through ShowBackground below.
    const bool keep = picture.desktop && picture.kept != nullptr;
    const bool captured = picture.desktop && !keep && CopyScreen(buffer.dc, width, height, picture);
    // The blit must finish before memset or ImageColours touches the bits.
    GdiFlush();
    const vermix::PixelBuffer image{static_cast<std::uint32_t*>(bits), width, width, height};
    if (!captured) std::memset(bits, 0, static_cast<std::size_t>(width) * height * sizeof(std::uint32_t));
    // The surface and its colour vector both allocate; on failure everything made so far is
    // released.
    try {
        buffer.surface = std::make_unique<vermix::ChangeTrackingSurface>(
            image, vermix::PixelFormat{},
            keep ? KeptColours(*picture.kept, width, height) : vermix::ImageColours(image, vermix::PixelFormat{}));
    } catch (const std::bad_alloc&) {
        ReleaseBackBuffer(buffer);
        return false;
    }
    // The copy's unused top bytes are cleared, so that a pixel put back from
    // the background reads as the same pixel.
    buffer.surface->ShowBackground();
    return true;
}

vermix::PixelSurface& SurfaceForDrawing(BackBuffer& buffer) {
    GdiFlush();
    return *buffer.surface;
}

void PresentChanges(BackBuffer& buffer, HWND window) {
    const std::vector<vermix::Rect> rects = buffer.surface->TakeChanges();
    if (rects.empty()) return;
    const HDC target = GetDC(window);
    for (const vermix::Rect& r : rects) BitBlt(target, r.x, r.y, r.width, r.height, buffer.dc, r.x, r.y, SRCCOPY);
    ReleaseDC(window, target);
}

void PaintFromBuffer(const BackBuffer& buffer, HDC target, const RECT& area) {
    BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.dc, area.left,
           area.top, SRCCOPY);
}

void ReleaseBackBuffer(BackBuffer& buffer) {
    buffer.surface.reset();
    // The DIB has to leave the DC before it can be deleted.
    if (buffer.dc != nullptr && buffer.previous != nullptr) SelectObject(buffer.dc, buffer.previous);
    if (buffer.bitmap != nullptr) DeleteObject(buffer.bitmap);
    if (buffer.dc != nullptr) DeleteDC(buffer.dc);
    buffer = BackBuffer{};
}
