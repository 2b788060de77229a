// The run of vermix-wayland apart from the compositor: a colony per output,
// seeded by the output's place, stepped on the clock's ticks while its
// output is powered on, and ended by input. It reaches the display only
// through DisplayHost, so every rule here is tested with a host of the
// test's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"
#include "options.h"
#include "saver/mouse_rule.h"
#include "sound.h"
#include "tick_pacing.h"
#include "wayland_host.h"

namespace vermix::wayland {

// What the run needs of a display (the Wayland host, or a test's).
struct DisplayHost {
    virtual ~DisplayHost() = default;
    // The next event, waiting at most the time given (negative: for ever).
    // `hold`: what comes meanwhile may wait until the time is up.
    virtual HostEvent WaitEvent(long long timeoutMicroseconds, bool hold) = 0;
    // An output that is ready: its size, place and picture.
    virtual OutputView Output(int id) = 0;
    // Shows an image of the output's size that changed in the given areas:
    // at the pixels `written` lists (offsets y * stride + x, all inside the
    // areas), or everywhere when it is null.
    virtual void Present(int id, const PixelBuffer& image, const std::vector<Rect>& areas,
                         const std::vector<std::uint32_t>* written) = 0;
};

// The surface a colony draws through: its change-tracking surface, with a
// note of every pixel written. A tick writes a few thousand pixels spread
// over most of the tiles; a buffer that missed ticks takes those pixels
// alone, far fewer than the boxes around them.
class WriteLog final : public PixelSurface {
public:
    explicit WriteLog(ChangeTrackingSurface& surface) : surface_(surface) {}
    void WritePixel(int x, int y, Colour colour) override;
    Colour ReadBackground(int x, int y) override { return surface_.ReadBackground(x, y); }
    void Prefetch(int x, int y) override { surface_.Prefetch(x, y); }
    // Offsets into the surface's image of the pixels written since Clear.
    const std::vector<std::uint32_t>& Written() const { return written_; }
    void Clear() { written_.clear(); }

private:
    ChangeTrackingSurface& surface_;
    std::vector<std::uint32_t> written_;
};

struct Colony {
    int output = 0;
    std::size_t order = 0;  // place in seeding order: 0 takes the clock reading itself
    Animation animation;
    std::unique_ptr<ChangeTrackingSurface> surface;
    std::unique_ptr<WriteLog> log;  // over `surface`
    long long ticksDone = 0;
    bool poweredOn = true;
};

struct SaverRun {
    x11::Options options;
    DisplayHost* host = nullptr;
    x11::SoundPlayer* sound = nullptr;  // null: silent
    std::uint32_t reading = 0;          // the one clock reading every seed comes from
    std::map<int, std::size_t> order;   // output id -> seeding order
    std::size_t nextOrder = 0;
    std::vector<std::unique_ptr<Colony>> colonies;
    MouseTracker mouse;
    bool pointerSeen = false;
    int delayMicroseconds = kTickMilliseconds * 1000;
    x11::SteadyClock::time_point nextTick;
    x11::SteadyClock::time_point fpsSince;
    long long fpsTicks = 0;
};

// The outputs there at start take their seeds in seeding order (leftmost
// first); one that comes later takes the next.
void SeedOutputs(SaverRun& run, const std::vector<OutputView>& outputs);

// Acts on one event; false when it ends the run.
bool Handle(SaverRun& run, const HostEvent& event);

// One tick of every colony whose output is on and that has ticks left.
void Tick(SaverRun& run);

// True while some colony has ticks to run.
bool AnyDrawing(const SaverRun& run);

// Waits for events and ticks until input ends the run; returns the exit code.
int Run(SaverRun& run);

// Frees every colony.
void EndRun(SaverRun& run);

}  // namespace vermix::wayland
