// The test picture: four quadrants of colours no crawler ever paints (no red
// to speak of), so that a screenshot tells picture from crawlers.
#pragma once

#include <windows.h>

constexpr COLORREF kPictureColours[4] = {
    RGB(0, 0, 200),      // top left
    RGB(0, 160, 0),      // top right
    RGB(0, 130, 130),    // bottom left
    RGB(110, 110, 170),  // bottom right
};
