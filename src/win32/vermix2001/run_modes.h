// The two run modes that show the animation.
#pragma once

#include <windows.h>

#include "core/settings.h"

// Draws the animation inside `parent` (the display settings' preview area),
// or in a full-screen popup when parent is 0, until the window is destroyed.
void RunPreview(HWND parent, const vermix::SaverSettings& settings);

// The full-screen saver, until input closes it; then the cursor and the
// previously active window come back.
void RunSaver(const vermix::SaverSettings& settings);
