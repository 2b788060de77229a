// The driver every front end calls: what a saver window does at creation and
// on each timer tick, without the window. A front end makes the surface,
// plays the sounds it is told to and owns the timer; the core does the rest.
#pragma once

#include "colony.h"
#include "surface.h"

namespace vermix {

// At window creation, after the background is captured: seeds the random
// source and sets up the colony. Returns the sound to start, or 0.
int StartAnimation(Animation& animation, std::int32_t fieldWidth, std::int32_t fieldHeight,
                   const SaverSettings& settings, Clock& clock);

// One timer tick: one step, four with Turbo; with Sound on, maybe a new
// sound. Returns the sound number to start now (701 to 703), or 0. After
// ReleaseAnimation it does nothing and returns 0.
int TickAnimation(Animation& animation, PixelSurface& surface);

// Frees the texture at window destruction. Safe to call twice.
void ReleaseAnimation(Animation& animation);

inline bool IsAnimationReleased(const Animation& animation) { return animation.Texture == nullptr; }

// The sounds a front end may be asked to loop, by resource number: 701 to
// 703. Windows finds them among the saver's resources; vermix carries the
// same three files. Both are made from the list in assets/sounds/sounds.json,
// which the core's tests hold these numbers to.
constexpr int kFirstSound = 701;
constexpr int kSoundCount = 3;

// A timer tick lasts this long while the saver runs, and longer in a
// preview, whose small picture needs no more and whose host (the display
// settings) should stay responsive.
constexpr int kTickMilliseconds = 40;
constexpr int kPreviewTickMilliseconds = 70;
constexpr int TickMilliseconds(bool preview) { return preview ? kPreviewTickMilliseconds : kTickMilliseconds; }

}  // namespace vermix
