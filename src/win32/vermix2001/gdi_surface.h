// The animation's pixel surface over GDI: pixels go straight onto the
// window's DC one by one, background pixels come from the memory DC holding
// the captured background, so the window shows every step as it is drawn.
#pragma once

#include <windows.h>

#include "core/random.h"
#include "core/surface.h"

struct GdiSurface final : vermix::PixelSurface {
    GdiSurface(HDC drawingDc, HDC backgroundDc) : drawing(drawingDc), background(backgroundDc) {}
    void WritePixel(int x, int y, vermix::Colour colour) override { SetPixelV(drawing, x, y, colour); }
    // CLR_INVALID outside the bitmap, as the core expects.
    vermix::Colour ReadBackground(int x, int y) override { return GetPixel(background, x, y); }

    HDC drawing;
    HDC background;
};

// The seed's clock: the UTC time of day.
struct SystemClock final : vermix::Clock {
    std::uint32_t MillisecondsOfDay() override {
        SYSTEMTIME now{};
        GetSystemTime(&now);
        return vermix::MillisecondsOfDay(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    }
};
