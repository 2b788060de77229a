// What the Linux run loop needs of a display: a window system seen as a set
// of outputs, each with a field to draw, and the events that matter to a
// screen saver. vermix (one X11 window) and vermix-wayland (every output of
// a compositor) each implement it; the tests implement it too, so every
// rule of the loop is tested without a display.
//
// Contract:
// - An output is reported with OutputReady once it can be drawn, and again
//   whenever its size changes. Several in a row for one output (a window
//   being dragged larger) may come before the loop looks at it: the loop
//   starts the output over once, after the events queued so far are read.
// - Output(id) describes an output that is ready, as it is now. A host that
//   keeps an image of its own per output (in the display's pixel format)
//   makes it there, at the output's current size, and hands it over in the
//   view; it stays valid until the next Output call for that id or until
//   the host closes. A host without one leaves `image` empty and the loop
//   draws into an image of its own, in the default format (0x00RRGGBB).
//   A host that cannot make the image says why in `failure`: the run
//   ends there, with that line on stderr and exit code 1, and the host is
//   closed as after any other end (its windows go).
// - Present(id, image, areas, written) shows the output's image, changed at
//   most in `areas`. `written` lists the offsets (y * stride + x) of the
//   pixels changed, all inside the areas, when the host asked for them;
//   null means any pixel in the areas may have changed.
// - Exposed asks for an area of an output to be shown again; OutputGone
//   says that an output and its image are gone; PowerChanged that it was
//   turned off or on. Input and Closed end the run; PointerMoved goes by
//   the mouse rule.
// - WaitEvent(timeout, hold) returns the next event, waiting at most the
//   time given (negative: for ever; 0: only what is queued), or None.
//   With `hold` a host may leave what comes meanwhile until the time is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "background.h"
#include "core/pixel_format.h"

namespace vermix::linux_saver {

enum class HostEventKind {
    None,
    OutputReady,   // output: it can be drawn, at the size Output gives now
    OutputGone,    // output: it and its image are gone
    PowerChanged,  // output, on: turned off or on
    PointerMoved,  // x, y: the pointer, in the layout's (root) coordinates
    Exposed,       // output, x, y, width, height: show this area again
    Input,         // a key, a button or a touch
    Closed,        // the window was closed or went away
};

struct HostEvent {
    HostEventKind kind = HostEventKind::None;
    int output = 0;  // an id, unique for the run
    int x = 0, y = 0;
    bool on = true;
    int width = 0, height = 0;
};

struct OutputView {
    int id = 0;
    int width = 0, height = 0;  // pixels of the field
    int left = 0, top = 0;      // place in the layout
    // What the output showed before it was covered (null or empty: black),
    // and where the field's top-left corner lies on it.
    const Picture* picture = nullptr;
    int pictureX = 0, pictureY = 0;
    // The host's own image for the output and its format; no pixels: the
    // loop keeps one.
    PixelBuffer image{};
    PixelFormat format{};
    // Non-empty: the output cannot be drawn, and why (one line).
    std::string failure{};
};

// How a host takes a tick's changes.
struct PresentNeeds {
    int mostAreas = 64;         // at most this many areas per Present
    bool writtenPixels = false; // wants the offsets of the pixels written
};

struct DisplayHost {
    virtual ~DisplayHost() = default;
    virtual HostEvent WaitEvent(long long timeoutMicroseconds, bool hold) = 0;
    virtual OutputView Output(int id) = 0;
    virtual void Present(int id, const PixelBuffer& image, const std::vector<Rect>& areas,
                         const std::vector<std::uint32_t>* written) = 0;
    virtual PresentNeeds Needs() const = 0;
    // Where the pointer is as the run starts, when the host can tell; else
    // its first move over a covered output is taken as the start.
    virtual bool PointerAtStart(int& x, int& y) = 0;
};

}  // namespace vermix::linux_saver
