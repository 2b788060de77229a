// One step of the colony: every active crawler moves one pixel and paints
// only the pixels that change.
#pragma once

#include "colony.h"
#include "surface.h"

namespace vermix {

struct DirectionDelta {
    int dx, dy;
};
// Change of position for directions 1 to 8, clockwise from up-left.
DirectionDelta DeltaOf(int direction);

// One step over `surface`. Does nothing once the texture has been released.
void StepColony(Animation& animation, PixelSurface& surface);

}  // namespace vermix
