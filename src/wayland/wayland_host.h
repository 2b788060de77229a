// The Wayland platform layer of vermix-wayland: the only file that talks
// to the compositor about outputs, surfaces and input. It finds the outputs
// and follows them as they come and go, has each one's picture taken before
// covering it, covers it (cover.h: a layer surface, or a fullscreen window),
// keeps two shared-memory buffers per output and puts given areas of an
// image on one that the compositor has let go, and turns input and output
// changes into the few events vermix-wayland acts on. It knows nothing of
// the animation. Read OpenHost for what it takes of each compositor.
//
// Contract:
// - OpenHost connects and chooses, once, how to cover and where the
//   pictures come from: the layer shell where the compositor has it (unless
//   `windowMode`), else fullscreen windows (xdg_wm_base); screencopy, else
//   KWin's screenshot, else GNOME's wallpaper (picture_source.h). It fails
//   only with a one-line message, having put nothing on screen: with
//   neither wl_compositor 4 and wl_shm nor a way to cover. `notice` says,
//   in one line, what stands in for the screen's picture where no
//   screencopy is, or why the outputs start black.
// - An output is reported (OutputReady) once its picture is taken and its
//   surface has been given its size; again when that size changes. Its
//   picture is upright and of the output's size in screen pixels, or empty.
//   OutputGone reports that its surface is gone; PowerChanged that the
//   compositor turned it off or on.
// - Present brings a free buffer of that output up to an output-sized
//   image (copying only the pixels written since that buffer last took it,
//   or all of it) and commits it, marking only the given areas as damaged.
//   When the compositor still holds both buffers it keeps the areas and the
//   pixels, and sends them once WaitEvent finds a buffer let go, or with the
//   next Present. The image stays the loop's until the next Output call for
//   that output, or until the host closes.
// - WaitEvent waits at most `timeoutMicroseconds` (negative: for ever).
//   With `hold`, it sleeps the whole time when nothing is queued and then
//   reads what came meanwhile: one wake-up per tick rather than one more for
//   every buffer the compositor lets go. Once `stopFd` is readable (a stop
//   signal came) it returns Closed, at once.
// - When the connection to the compositor is lost, whatever call notices it
//   prints one line on stderr and ends the process with exit code 1.
// - CloseHost (the pointer's deleter) takes every surface off the screen and
//   waits until the compositor has seen that, then disconnects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/pixel_format.h"
#include "display_host.h"

namespace vermix::wayland {

struct HostConfig {
    bool capture = true;      // false: no pictures (-black)
    bool windowMode = false;  // fullscreen windows even where the layer shell is offered
    int stopFd = -1;          // readable once a stop signal came (stop_signal.h); -1: none
};

// The events and outputs of the run loop's display-host contract.
using linux_saver::HostEvent;
using linux_saver::HostEventKind;
using linux_saver::OutputView;

struct WaylandHost;
struct WaylandHostDeleter {
    void operator()(WaylandHost* host) const;
};
using HostPtr = std::unique_ptr<WaylandHost, WaylandHostDeleter>;

HostPtr OpenHost(const HostConfig& config, std::string& error, std::string& notice);

// The outputs the compositor reported when the host opened, with their
// places in the layout, before any is covered: the order seeds follow.
std::vector<OutputView> InitialOutputs(const WaylandHost& host);

// An output that is ready (its id from OutputReady).
OutputView Output(WaylandHost& host, int id);

// The image holds 0x00RRGGBB words, the change-tracking surface's own
// layout, which is the buffers' XRGB8888. `written`: offsets
// (y * stride + x) of the pixels changed, all inside `areas`; null when
// the whole image changed.
void Present(WaylandHost& host, int output, const PixelBuffer& image, const std::vector<Rect>& areas,
             const std::vector<std::uint32_t>* written);

HostEvent WaitEvent(WaylandHost& host, long long timeoutMicroseconds, bool hold);

}  // namespace vermix::wayland
