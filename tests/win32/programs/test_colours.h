// The test picture: four quadrants per monitor, in colours no crawler ever
// paints (no red to speak of), so that a screenshot tells picture from
// crawlers, and one monitor's part of the picture from another's.
#pragma once

#include <windows.h>

// The primary monitor (the whole screen when there is one).
constexpr COLORREF kPictureColours[4] = {
    RGB(0, 0, 200),      // top left
    RGB(0, 160, 0),      // top right
    RGB(0, 130, 130),    // bottom left
    RGB(110, 110, 170),  // bottom right
};

// Every other monitor.
constexpr COLORREF kOtherMonitorColours[4] = {
    RGB(60, 0, 120),    // top left
    RGB(0, 90, 40),     // top right
    RGB(40, 170, 230),  // bottom left
    RGB(150, 150, 60),  // bottom right
};

// A window that opens late: in neither the picture nor the crawlers.
constexpr COLORREF kLateWindowColour = RGB(200, 0, 200);
