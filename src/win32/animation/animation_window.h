// The Windows platform layer of the animation: the windows that show it,
// full screen (RunSaver) and in the preview (RunPreview); the settings and
// password-change modes show no animation and live with their dialogs. Each
// saver window owns a DIB back buffer holding the captured picture
// (or black) and a ChangeTrackingSurface over it; the core draws into the
// buffer and knows nothing of windows.
//
// Contract:
// - Called from the entry once InitSaverHost has run and the settings are
//   loaded; each returns when its windows are gone, and the process ends.
// - Every window ticks on its own timer: one TickAnimation, then one BitBlt
//   per changed rectangle (at most 64), so the GDI calls per tick do not grow
//   with the crawlers. WM_PAINT repaints from the buffer, tracks included.
// - A capture that fails starts the field black; a buffer that cannot be
//   made leaves the window up without an animation, and input still ends it.
// - Only the first window plays sounds; input on any window ends them all
//   through the host (saver_host.h).
// - Each full-screen window asks for the display's power broadcasts where
//   the system has them: while the display is off its timer is stopped (no
//   steps, no drawing, no sound); when it is back, on or dimmed, the timer
//   starts afresh from the picture as it was, with no ticks made up. The
//   preview does not ask.
// - The full-screen saver follows the monitors: on WM_DISPLAYCHANGE and
//   WM_DPICHANGED, and once a second (Wine sends neither when a monitor
//   comes or goes), it lists them again. A new monitor gets a window of its
//   own over a fresh capture of its part of the desktop (or black), with a
//   colony seeded for the lowest free index; a gone one's window closes
//   and its colony is freed; a moved or resized one's window follows it and
//   its colony starts over for the new size, over the picture it showed.
//   Input on any window, old or new, ends the saver once.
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
    // Called after each tick a window draws; the test hosts count ticks
    // with it. Null: nothing.
    void (*tickObserver)(HWND window) = nullptr;
    // How often the full-screen saver looks at the monitors besides when
    // the system says they changed; 0: only then.
    int monitorCheckMilliseconds = 1000;
};

// Draws the animation inside `parent` (the display settings' preview area),
// or in a topmost popup over the primary monitor when parent is 0, until the
// window is destroyed.
void RunPreview(HWND parent, const AnimationRun& run);

// The full-screen saver, one window per monitor, until input closes it; then
// the cursor and the previously active window come back.
void RunSaver(const AnimationRun& run);
