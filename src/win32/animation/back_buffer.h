// A saver window's picture in memory: a 32-bit DIB section, selected into a
// memory DC for the window's whole life, with the change-tracking surface
// over its bits. The animation draws into memory; after each tick only the
// rectangles that changed reach the window, one blit each, so the GDI calls
// per tick stay few whatever the number of crawlers, and a repaint shows the
// picture as it is, tracks included.
#pragma once

#include <windows.h>

#include <memory>

#include "core/change_surface.h"

struct BackBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    std::unique_ptr<vermix::ChangeTrackingSurface> surface;
};

// What the field shows before the first crawler moves.
struct FieldPicture {
    bool desktop = true;  // false: black
    // The screen's DC, and the part of it (virtual-screen coordinates)
    // copied into the field, shrunk when its size is not the field's.
    HDC screen = nullptr;
    RECT source{};
    // Instead of the screen: the clean picture of an earlier field, kept
    // from its top-left corner, black where this field reaches beyond it.
    // A window whose monitor changed size cannot copy the desktop again: it
    // would copy itself.
    vermix::ChangeTrackingSurface* kept = nullptr;
};

// Makes the buffer for a width x height field, showing the screen's (or the
// kept) picture: black when it cannot be copied (no screen DC, or a copy that fails, as on
// a desktop of the system's own), never whatever the memory held.
// False, with the buffer left empty, when the field is empty or the memory
// cannot be had.
bool CreateBackBuffer(BackBuffer& buffer, int width, int height, const FieldPicture& picture);

// The surface to draw the next tick on: waits for GDI to finish with the
// bits first.
vermix::PixelSurface& SurfaceForDrawing(BackBuffer& buffer);

// Puts what changed since the last call on the window.
void PresentChanges(BackBuffer& buffer, HWND window);

// Paints `area` of the window from the buffer.
void PaintFromBuffer(const BackBuffer& buffer, HDC target, const RECT& area);

// Frees the DC, the bitmap and the surface. Safe to call twice.
void ReleaseBackBuffer(BackBuffer& buffer);
