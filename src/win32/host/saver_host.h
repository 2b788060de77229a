// The screen-saver host: the saver windows, the input that ends them and the
// password check on the 95/98 family.
//
// Contract:
// - InitSaverHost runs first, once: it records the module and tests the
//   platform.
// - CreateSaverWindow makes one saver window (a disabled child of the
//   preview area, or a topmost popup over one monitor) and adds it to the
//   host's windows. The full-screen saver makes one per monitor, the
//   primary's first.
// - DefaultSaverProc is the last stop of every saver window's procedure. It
//   hides the cursor, and turns keys, buttons and mouse moves of five pixels
//   or more, on any of the windows, into one close request: the password is
//   asked at most once at a time, and once a close is accepted later input
//   is ignored.
// - A close sends WM_DESTROY to every saver window; once every one of them
//   has had it the message loop gets its quit message. The windows
//   themselves, and their timers, last until the process ends.
// - A window whose monitor is gone is closed on its own (CloseSaverWindow):
//   it leaves the host's windows first, so the saver goes on on the others.
// - The pointer's start position is taken when the first window is made:
//   a window added later for a new monitor does not reset it.
#pragma once

#include <windows.h>

#include <vector>

#include "saver/close_rules.h"
#include "saver/mouse_rule.h"

// The host's values. The window procedure is a plain function called by the
// system, so they live in one process-wide place.
struct SaverHost {
    HINSTANCE instance = nullptr;
    bool isWinNT = false;
    struct Window {
        HWND handle;
        bool destroyed;  // has had its WM_DESTROY
    };
    // Every saver window, the primary monitor's (the password prompt's
    // owner) first; each added once its creation has returned.
    std::vector<Window> windows;
    vermix::MouseTracker mouse;
    // A password prompt is open: input on the other windows waits for it.
    bool asking = false;
    // A close has been accepted: later input must not ask for the password again.
    bool closing = false;
};

SaverHost& TheSaverHost();

// Start-up, before anything else: the module instance and the platform test.
void InitSaverHost(HINSTANCE instance);

// True on the NT family (GetVersionExA's platform id 2).
bool IsWinNT();

// Registers the window class (once) and creates a saver window: a disabled
// child filling `parent`'s window rectangle, or, when parent is 0, a topmost
// popup at `area` of the virtual screen. `creation` reaches WM_CREATE as
// the CREATESTRUCT's lpCreateParams. Returns 0 when the window cannot be
// created.
HWND CreateSaverWindow(HWND parent, const char* className, WNDPROC procedure, HBRUSH background, const RECT& area,
                       void* creation);

// Takes a window out of the host's windows and destroys it, without ending
// the saver: for a monitor that is gone.
void CloseSaverWindow(HWND window);

// The primary saver window: the first one made, or 0.
HWND PrimarySaverWindow();

// The host's window procedure: hides the cursor and turns keys, buttons and
// large enough mouse moves into a close request.
LRESULT CALLBACK DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets the first mouse move and records where the cursor is now: at
// creation and after a password prompt.
void ResetMouseTrackerAtCursor();

// Input asked the saver to go: decides, through the system (on 95/98 the
// password, when one is required), whether it may, and if so posts
// WM_DESTROY to every saver window. True when it is closing.
bool CloseIfAllowed();
