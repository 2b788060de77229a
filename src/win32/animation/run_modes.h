// The two run modes that show the animation.
#pragma once

#include <windows.h>

#include "core/random.h"
#include "core/settings.h"

struct AnimationRun {
    vermix::SaverSettings settings;
    // Read once per run for the seeds.
    vermix::Clock& clock;
    // Stop drawing after this many ticks and keep the picture; 0: never.
    // The test hosts use it to compare a known tick with the renderer.
    long long tickLimit = 0;
};

// Draws the animation inside `parent` (the display settings' preview area),
// or in a topmost popup over the primary monitor when parent is 0, until the
// window is destroyed.
void RunPreview(HWND parent, const AnimationRun& run);

// The full-screen saver, one window per monitor, until input closes it; then
// the cursor and the previously active window come back.
void RunSaver(const AnimationRun& run);
