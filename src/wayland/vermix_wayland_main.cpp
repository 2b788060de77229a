// vermix-wayland: the crawler animation over every output of a Wayland
// session, each output over its own picture with a colony of its own. One
// state struct; each tick steps every colony whose output is powered on, on
// its change-tracking surface, and hands the compositor only what changed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "background.h"
#include "cli/printable_text.h"
#include "core/animation.h"
#include "core/change_surface.h"
#include "core/system_clock.h"
#include "options.h"
#include "output_rules.h"
#include "saver/monitor_layout.h"
#include "saver/mouse_rule.h"
#include "sound.h"
#include "tick_pacing.h"
#include "vermix_version.h"
#include "wayland_host.h"

namespace vermix::wayland {
namespace {

using x11::SteadyClock;

struct Colony {
    int output = 0;
    std::size_t order = 0;  // place in seeding order: 0 takes the clock reading itself
    Animation animation;
    std::unique_ptr<ChangeTrackingSurface> surface;
    long long ticksDone = 0;
    bool poweredOn = true;
};

struct VermixWayland {
    x11::Options options;
    HostPtr host;
    x11::SoundPlayerPtr sound;
    std::uint32_t reading = 0;              // the one clock reading every seed comes from
    std::map<int, std::size_t> order;       // output id -> seeding order
    std::size_t nextOrder = 0;
    std::vector<std::unique_ptr<Colony>> colonies;
    MouseTracker mouse;
    bool pointerSeen = false;
    int delayMicroseconds = kTickMilliseconds * 1000;
    SteadyClock::time_point nextTick;
    SteadyClock::time_point fpsSince;
    long long fpsTicks = 0;
};

bool Drawing(const VermixWayland& v, const Colony& c) {
    return c.poweredOn && (!v.options.ticks || c.ticksDone < *v.options.ticks);
}

bool AnyDrawing(const VermixWayland& v) {
    return std::any_of(v.colonies.begin(), v.colonies.end(), [&](const auto& c) { return Drawing(v, *c); });
}

// Only the first colony's sounds are played: the sound is one for the whole
// session, and several colonies would change it several times as often.
bool PlaysSound(const VermixWayland& v, const Colony& c) {
    for (const auto& other : v.colonies)
        if (other->order < c.order) return false;
    return true;
}

Colony* Find(VermixWayland& v, int output) {
    for (auto& c : v.colonies)
        if (c->output == output) return c.get();
    return nullptr;
}

void Forget(VermixWayland& v, int output) {
    std::erase_if(v.colonies, [&](const auto& c) {
        if (c->output != output) return false;
        ReleaseAnimation(c->animation);
        return true;
    });
}

// Sets up (again) the colony of an output that is ready: the field at the
// output's size over its picture, the colony seeded for its place in the
// order, and the first paint.
void StartColony(VermixWayland& v, int output) {
    const OutputView view = Output(*v.host, output);
    if (view.width <= 0 || view.height <= 0) return;
    Forget(v, output);
    if (!v.order.contains(output)) v.order[output] = v.nextOrder++;

    auto c = std::make_unique<Colony>();
    c->output = output;
    c->order = v.order[output];
    const x11::Picture none;
    std::vector<Colour> background = x11::FieldBackground(view.picture ? *view.picture : none, view.width,
                                                          view.height, 0, 0, v.options.black);
    c->surface = std::make_unique<ChangeTrackingSurface>(view.width, view.height, std::move(background));
    const SaverSettings settings = SettingsFromFlags(!v.options.black, v.options.turbo, v.options.sound);
    FixedClock clock(MonitorSeed(v.reading, c->order));
    const int firstSound = StartAnimation(c->animation, view.width, view.height, settings, clock);
    v.colonies.push_back(std::move(c));
    Colony& colony = *v.colonies.back();
    if (firstSound && v.sound && PlaysSound(v, colony)) PlayLooping(*v.sound, firstSound);

    colony.surface->ShowBackground();
    Present(*v.host, output, colony.surface->Image(), {Rect{0, 0, view.width, view.height}});
}

void Tick(VermixWayland& v) {
    for (auto& c : v.colonies) {
        if (!Drawing(v, *c)) continue;
        const int sound = TickAnimation(c->animation, *c->surface);
        if (sound && v.sound && PlaysSound(v, *c)) PlayLooping(*v.sound, sound);
        Present(*v.host, c->output, c->surface->Image(), c->surface->TakeChanges());
        ++c->ticksDone;
    }
    if (v.options.fps) {
        ++v.fpsTicks;
        const auto now = SteadyClock::now();
        const double seconds = std::chrono::duration<double>(now - v.fpsSince).count();
        if (seconds >= 1.0) {
            std::fprintf(stderr, "vermix-wayland: %.1f frames per second\n", static_cast<double>(v.fpsTicks) / seconds);
            v.fpsSince = now;
            v.fpsTicks = 0;
        }
    }
}

// False when the event ends the run.
bool Handle(VermixWayland& v, const HostEvent& event) {
    switch (event.kind) {
        case HostEventKind::OutputReady: StartColony(v, event.output); return true;
        case HostEventKind::OutputGone: Forget(v, event.output); return true;
        case HostEventKind::PowerChanged:
            // A colony whose output is off waits where it was.
            if (Colony* c = Find(v, event.output)) c->poweredOn = event.on;
            return true;
        case HostEventKind::PointerMoved:
            // Where the pointer first shows itself over a cover is where it
            // was when the saver started.
            if (!v.pointerSeen) {
                v.pointerSeen = true;
                ResetMouseTracker(v.mouse, event.x, event.y);
                return true;
            }
            return !PointerMoveAsksClose(v.mouse, event.x, event.y);
        case HostEventKind::Input: return false;
        case HostEventKind::None: return true;
    }
    return true;
}

int Run(VermixWayland& v) {
    v.fpsSince = SteadyClock::now();
    v.nextTick = SteadyClock::now() + std::chrono::microseconds(v.delayMicroseconds);
    for (;;) {
        long long timeout = -1;
        if (AnyDrawing(v)) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(v.nextTick - SteadyClock::now());
            timeout = std::max<long long>(0, left.count());
        }
        const HostEvent event = WaitEvent(*v.host, timeout);
        if (event.kind != HostEventKind::None) {
            if (!Handle(v, event)) return 0;
            continue;
        }
        const auto now = SteadyClock::now();
        if (!AnyDrawing(v)) {
            v.nextTick = now + std::chrono::microseconds(v.delayMicroseconds);
        } else if (now >= v.nextTick) {
            Tick(v);
            v.nextTick = x11::NextTickDue(v.nextTick, std::chrono::microseconds(v.delayMicroseconds), SteadyClock::now());
        }
    }
}

int Main(int argc, char** argv) {
    const std::string program = "vermix-wayland";
    const std::vector<std::string> args(argv + 1, argv + argc);
    const x11::ParseResult parsed = x11::ParseOptions(args, x11::Program::Wayland);
    if (parsed.help) {
        std::fputs(x11::UsageText(program, x11::Program::Wayland).c_str(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs((program + " " VERMIX_VERSION "\n").c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(),
                     x11::UsageText(program, x11::Program::Wayland).c_str());
        return 1;
    }

    VermixWayland v;
    v.options = parsed.options;
    if (v.options.delayMicroseconds) v.delayMicroseconds = *v.options.delayMicroseconds;
    SystemClock systemClock;
    v.reading = v.options.seed ? *v.options.seed : systemClock.MillisecondsOfDay();

    std::string error, notice;
    v.host = OpenHost(HostConfig{!v.options.black}, error, notice);
    if (!v.host) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), PrintableText(error).c_str());
        return 1;
    }
    if (!notice.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), notice.c_str());
    if (v.options.sound) {
        v.sound = x11::OpenSoundPlayer(error);
        if (!v.sound) std::fprintf(stderr, "%s: %s; running without sound\n", program.c_str(), error.c_str());
    }
    // The outputs there at start take their seeds leftmost first; one that
    // comes later takes the next.
    const std::vector<OutputView> initial = InitialOutputs(*v.host);
    std::vector<OutputPlace> places;
    for (const OutputView& o : initial) places.push_back({o.left, o.top});
    for (const std::size_t i : SeedingOrder(places)) v.order[initial[i].id] = v.nextOrder++;

    const int status = Run(v);
    for (auto& c : v.colonies) ReleaseAnimation(c->animation);
    v.colonies.clear();
    v.sound.reset();
    v.host.reset();
    return status;
}

}  // namespace
}  // namespace vermix::wayland

int main(int argc, char** argv) { return vermix::wayland::Main(argc, argv); }
