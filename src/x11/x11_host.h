// The X11 platform layer of vermix: the only file that talks Xlib. It finds
// or makes the window to draw into, captures what the screen showed at
// start, keeps a client-side image in the display's pixel layout (in shared
// memory where the server has MIT-SHM, else sent with plain XPutImage), puts
// given areas of that image on the window, and turns X events into the few
// events vermix acts on. It knows nothing of the animation.
//
// Contract:
// - OpenHost connects, picks the target (in this order: the window id given,
//   $XSCREENSAVER_WINDOW, the root window with `root`, else a window of its
//   own, full screen or of the given geometry), captures the screen picture
//   (before its own window is mapped) and shows its own window. It fails only
//   with a message: no display, no such window, or a visual that is not true
//   colour at 32 bits per pixel.
// - CreateImage (re)creates the image at the window's current size; the
//   pixels stay valid until the next CreateImage or CloseHost.
// - Present sends the given areas of the image and returns once the server
//   has them; PresentAll sends the whole image (first paint, resize).
// - WaitEvent waits at most `timeoutMicroseconds` (negative: for ever) and
//   returns the next event of interest, or None.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "background.h"
#include "core/pixel_format.h"

namespace vermix::x11 {

struct HostConfig {
    std::string display;                   // empty: $DISPLAY
    std::optional<unsigned long> windowId; // -window-id
    std::optional<unsigned long> xscreensaverWindow;  // from $XSCREENSAVER_WINDOW
    bool root = false;
    bool fullscreen = false;
    int width = 1024, height = 768, x = 0, y = 0;  // own window's geometry
    bool capture = true;                    // false: no screen picture (-black)
};

enum class HostEventKind {
    None,
    Resized,      // the window's size changed: width, height
    Exposed,      // an area must be painted again: x, y, width, height
    PointerMoved, // pointer motion over its own window: x, y in root coordinates
    KeyOrButton,  // a key or a button pressed in its own window
    Closed,       // the window went away or its own window was closed
};

struct HostEvent {
    HostEventKind kind = HostEventKind::None;
    int x = 0, y = 0, width = 0, height = 0;
};

struct X11Host;
struct X11HostDeleter {
    void operator()(X11Host* host) const;
};
using HostPtr = std::unique_ptr<X11Host, X11HostDeleter>;

HostPtr OpenHost(const HostConfig& config, std::string& error);

// True when vermix made its own window: only then does input end it.
bool OwnsWindow(const X11Host& host);
// True when drawing into the window that XScreenSaver handed over.
bool UnderXScreenSaver(const X11Host& host);
bool UsesSharedMemory(const X11Host& host);

int WindowWidth(const X11Host& host);
int WindowHeight(const X11Host& host);
// The window's top-left corner in root coordinates, where it was at start.
int WindowLeft(const X11Host& host);
int WindowTop(const X11Host& host);

// What the screen showed when vermix started (empty when it could not be
// had): under XScreenSaver the picture it hands its hacks, already fitted to
// the window (placed at the window's corner); otherwise the root window.
const Picture& ScreenPicture(const X11Host& host);
// True when ScreenPicture covers just the window rather than the root.
bool PictureIsWindowSized(const X11Host& host);

// The pointer's position in root coordinates.
void PointerPosition(X11Host& host, int& x, int& y);

PixelFormat ImageFormat(const X11Host& host);
PixelBuffer CreateImage(X11Host& host);
void Present(X11Host& host, const std::vector<Rect>& rects);
void PresentAll(X11Host& host);

HostEvent WaitEvent(X11Host& host, long long timeoutMicroseconds);

}  // namespace vermix::x11
