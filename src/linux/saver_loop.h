// The run of vermix and vermix-wayland apart from any window system: a
// colony per output, seeded by the output's place, started over when its
// output is ready again, stepped on the clock's ticks while its output is
// powered on, and ended by input. It reaches the display only through
// DisplayHost, so every rule here is tested with a host of the test's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"
#include "display_host.h"
#include "options.h"
#include "saver/mouse_rule.h"
#include "sound.h"
#include "tick_pacing.h"

namespace vermix::linux_saver {

struct Colony {
    int output = 0;
    std::size_t order = 0;  // place in seeding order: 0 takes the clock reading itself
    Animation animation;
    std::unique_ptr<ChangeTrackingSurface> surface;
    // The offsets of the pixels the tick wrote, which the surface notes when
    // the host wants them: a few thousand, spread over most of the tiles.
    std::unique_ptr<std::vector<std::uint32_t>> written;
    long long ticksDone = 0;        // since the colony last started
};

struct SaverRun {
    Options options;
    std::string program;                // names the -fps lines
    DisplayHost* host = nullptr;
    SoundPlayer* sound = nullptr;       // null: silent
    std::uint32_t reading = 0;          // the one clock reading every seed comes from
    // Set: the first output's colony reads this clock afresh each time it
    // starts, as a single window does; the others still go by `reading`.
    Clock* clock = nullptr;
    // A field narrower than the preview limit sets the pace (one window
    // that may be XScreenSaver's preview); else every tick takes the delay.
    bool previewPace = false;
    std::map<int, std::size_t> order;   // output id -> seeding order
    std::size_t nextOrder = 0;
    std::vector<std::unique_ptr<Colony>> colonies;
    std::set<int> ready;                // outputs to start (again) once the queue is read
    std::set<int> poweredOff;
    MouseTracker mouse;
    bool pointerSeen = false;
    int delayMicroseconds = kTickMilliseconds * 1000;  // the tick period (see previewPace)
    SteadyClock::time_point nextTick;
    SteadyClock::time_point fpsSince;
    long long fpsTicks = 0;
    std::string failure;                // why the run ended with an error
};

// An output's top-left corner in the layout.
struct OutputPlace {
    std::int32_t x = 0, y = 0;
};

// The outputs' indices in seeding order: leftmost first, then topmost;
// outputs at the same place keep the order they were reported in.
std::vector<std::size_t> SeedingOrder(const std::vector<OutputPlace>& places);

// The outputs there at start take their seeds in seeding order (leftmost
// first); one that comes later takes the next.
void SeedOutputs(SaverRun& run, const std::vector<OutputView>& outputs);

// Acts on one event; false when it ends the run. An output reported ready
// waits for StartReady.
bool Handle(SaverRun& run, const HostEvent& event);

// Starts (again) the colony of every output reported ready since the last
// call, each once, at its size now. False when the host cannot draw one of
// them: `failure` says why.
bool StartReady(SaverRun& run);

// One tick of every colony whose output is on and that has ticks left.
void Tick(SaverRun& run);

// True while some colony has ticks to run.
bool AnyDrawing(const SaverRun& run);

// Waits for events and ticks until input ends the run; returns the exit
// code: 0, or 1 when the host cannot draw an output (the failure printed
// on stderr, after the program's name). The pointer's place at the start
// is asked of the host first.
int Run(SaverRun& run);

// Frees every colony.
void EndRun(SaverRun& run);

// A run as either program starts it: its options, its name for messages and
// a full-size field's tick period (-delay's, else the core's).
SaverRun StartingRun(const Options& options, const std::string& program);

// What a program does once its display is open: opens the sound when -sound
// asks (one that cannot be had is said in one line on stderr, and the run
// goes on silent), runs until input ends it, then frees the colonies and the
// sound, so that the caller closes the display last. Returns Run's exit code.
int RunWithSound(SaverRun& run);

}  // namespace vermix::linux_saver
