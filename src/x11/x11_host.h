// The X11 platform layer of vermix: the only file that talks Xlib. It finds
// or makes the window to draw into, captures what the screen showed at
// start, keeps a client-side image in the display's pixel layout (in shared
// memory where the server has MIT-SHM, else sent with plain XPutImage), puts
// given areas of that image on the window, and turns X events into the few
// events vermix acts on. It knows nothing of the animation.
//
// Contract (for the run loop it is a display host with one output, id 0,
// its window; see display_host.h):
// - OpenHost connects, picks the target (in this order: the window id given,
//   $XSCREENSAVER_WINDOW, the root window with `root`, else a window of its
//   own, full screen or of the given geometry), captures the screen picture
//   (before its own window is mapped) and shows its own window. It fails only
//   with a message: no display, no such window, or a visual that is not true
//   colour at 32 bits per pixel.
// - The first WaitEvent reports the window ready; a change of its size
//   reports it ready again. Output (re)creates the image at the window's
//   current size and describes it; the pixels stay valid until the next
//   Output or CloseHost. When neither kind of image can be made (no memory,
//   a server that hands out no 32-bit pixels), the view has no image and
//   says so in `failure`.
// - Present sends the given areas of the image (clipped to it) and returns
//   once the server has them.
// - WaitEvent waits at most `timeoutMicroseconds` (negative: for ever) and
//   returns the next event of interest, or None. Only its own window
//   reports input and pointer moves: under XScreenSaver the daemon watches
//   input, and on the root or a given window input belongs to others.
// - When the connection to the server is lost, whatever call notices it
//   prints one line on stderr and ends the process with exit code 1.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pixel_format.h"
#include "display_host.h"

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

using linux_saver::HostEvent;
using linux_saver::HostEventKind;
using linux_saver::OutputView;

struct X11Host;
struct X11HostDeleter {
    void operator()(X11Host* host) const;
};
using HostPtr = std::unique_ptr<X11Host, X11HostDeleter>;

HostPtr OpenHost(const HostConfig& config, std::string& error);

// The window, as output 0: its size, its place on the root window, the
// screen picture and where the window lies on it, and a new image of the
// window's size in the display's pixel format.
OutputView Output(X11Host& host);

// The pointer's position in root coordinates.
void PointerPosition(X11Host& host, int& x, int& y);

void Present(X11Host& host, const std::vector<Rect>& rects);

HostEvent WaitEvent(X11Host& host, long long timeoutMicroseconds);

}  // namespace vermix::x11
