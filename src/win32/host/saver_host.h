// The screen-saver host: the saver window, the input that ends it and the
// password check on the 95/98 family.
#pragma once

#include <windows.h>

#include "core/input_rules.h"

// The host's values. The window procedure is a plain function called by the
// system, so they live in one process-wide place.
struct SaverHost {
    HINSTANCE instance = nullptr;
    bool isWinNT = false;
    // The window the close request goes to; set once creation has returned.
    HWND saverWindow = nullptr;
    vermix::MouseTracker mouse;
    // A close has been accepted: later input must not ask for the password again.
    bool closing = false;
};

SaverHost& TheSaverHost();

// Start-up, before anything else: the module instance and the platform test.
void InitSaverHost(HINSTANCE instance);

// True on the NT family (GetVersionExA's platform id 2).
bool IsWinNT();

// Registers the window class and creates the saver window: a disabled child
// filling `parent`'s window rectangle, or a topmost full-screen popup when
// parent is 0. Ends the process when the window cannot be created.
HWND CreateSaverWindow(HWND parent, const char* className, WNDPROC procedure, HBRUSH background);

// The host's window procedure: hides the cursor and turns keys, buttons and
// large enough mouse moves into a close request.
LRESULT CALLBACK DefaultSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Forgets the first mouse move and records where the cursor is now: at
// creation and after a password prompt.
void ResetMouseTracking();

// Asks (on 95/98, when the system wants a password) whether the saver may
// close, and if so posts WM_DESTROY to the saver window.
bool VerifyClose();
