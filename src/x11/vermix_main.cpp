// vermix: the crawler animation as an X11 program, in its own window or,
// the way XScreenSaver runs its hacks, in a window it is handed. One state
// struct; each timer tick is a short draw call that steps the core on a
// change-tracking surface and sends the display only what changed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "background.h"
#include "core/animation.h"
#include "core/change_surface.h"
#include "core/system_clock.h"
#include "saver/mouse_rule.h"
#include "cli/printable_text.h"
#include "options.h"
#include "sound.h"
#include "tick_pacing.h"
#include "vermix_version.h"
#include "x11_host.h"

namespace vermix::x11 {
namespace {

struct Vermix {
    Options options;
    HostPtr host;
    SoundPlayerPtr sound;
    Animation animation;
    std::unique_ptr<ChangeTrackingSurface> surface;
    MouseTracker mouse;
    long long ticksDone = 0;
    int delayMicroseconds = kTickMilliseconds * 1000;
    SteadyClock::time_point nextTick;
    bool resizePending = false;
    // -fps: ticks counted over the current second.
    SteadyClock::time_point fpsSince;
    long long fpsTicks = 0;
};

bool Drawing(const Vermix& v) { return !v.options.ticks || v.ticksDone < *v.options.ticks; }

// Sets the animation up afresh at the window's current size: new image, the
// background for that size, the colony and texture, and the first paint.
void StartOver(Vermix& v) {
    X11Host& host = *v.host;
    if (!IsAnimationReleased(v.animation)) ReleaseAnimation(v.animation);
    v.surface.reset();
    const int width = WindowWidth(host);
    const int height = WindowHeight(host);
    const PixelBuffer image = CreateImage(host);
    const bool fitted = PictureIsWindowSized(host);
    std::vector<Colour> background =
        FieldBackground(ScreenPicture(host), width, height, fitted ? 0 : WindowLeft(host),
                        fitted ? 0 : WindowTop(host), v.options.black);
    v.surface = std::make_unique<ChangeTrackingSurface>(image, ImageFormat(host), std::move(background));

    const SaverSettings settings = SettingsFromFlags(!v.options.black, v.options.turbo, v.options.sound);
    v.animation = Animation{};
    SystemClock systemClock;
    FixedClock fixedClock(v.options.seed.value_or(0));
    Clock& clock = v.options.seed ? static_cast<Clock&>(fixedClock) : static_cast<Clock&>(systemClock);
    const int firstSound = StartAnimation(v.animation, width, height, settings, clock);
    if (firstSound && v.sound) PlayLooping(*v.sound, firstSound);

    v.surface->ShowBackground();
    PresentAll(host);
    v.ticksDone = 0;
    v.delayMicroseconds = TickDelayMicroseconds(v.options, width);
    v.nextTick = SteadyClock::now() + std::chrono::microseconds(v.delayMicroseconds);
}

// One timer tick: the core's step(s), a sound change if it asks for one,
// and the changed areas to the display.
void Tick(Vermix& v) {
    const int sound = TickAnimation(v.animation, *v.surface);
    if (sound && v.sound) PlayLooping(*v.sound, sound);
    Present(*v.host, v.surface->TakeChanges());
    ++v.ticksDone;

    if (v.options.fps) {
        ++v.fpsTicks;
        const auto now = SteadyClock::now();
        const double seconds = std::chrono::duration<double>(now - v.fpsSince).count();
        if (seconds >= 1.0) {
            std::fprintf(stderr, "vermix: %.1f frames per second\n", static_cast<double>(v.fpsTicks) / seconds);
            v.fpsSince = now;
            v.fpsTicks = 0;
        }
    }
}

// False when the event ends the run.
bool Handle(Vermix& v, const HostEvent& event) {
    switch (event.kind) {
    case HostEventKind::Resized:
        v.resizePending = true;
        return true;
    case HostEventKind::Exposed:
        Present(*v.host, {Rect{event.x, event.y, event.width, event.height}});
        return true;
    case HostEventKind::PointerMoved:
        return !PointerMoveAsksClose(v.mouse, event.x, event.y);
    case HostEventKind::KeyOrButton:
    case HostEventKind::Closed:
        return false;
    case HostEventKind::None:
        return true;
    }
    return true;
}

int Run(Vermix& v) {
    StartOver(v);
    v.fpsSince = SteadyClock::now();
    for (;;) {
        long long timeout = -1;
        if (v.resizePending) {
            timeout = 0;
        } else if (Drawing(v)) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(v.nextTick - SteadyClock::now());
            timeout = std::max<long long>(0, left.count());
        }
        const HostEvent event = WaitEvent(*v.host, timeout);
        if (event.kind != HostEventKind::None) {
            if (!Handle(v, event)) return 0;
            continue;
        }
        // Resizes come in bursts while a window is dragged: start over once
        // the burst has been read.
        if (v.resizePending) {
            v.resizePending = false;
            StartOver(v);
            continue;
        }
        if (Drawing(v) && SteadyClock::now() >= v.nextTick) {
            Tick(v);
            v.nextTick = NextTickDue(v.nextTick, std::chrono::microseconds(v.delayMicroseconds), SteadyClock::now());
        }
    }
}

int Main(int argc, char** argv) {
    const std::string program = "vermix";
    const std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(args);
    if (parsed.help) {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs((program + " " VERMIX_VERSION "\n").c_str(), stdout);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), parsed.error.c_str(), UsageText(program).c_str());
        return 1;
    }

    Vermix v;
    v.options = parsed.options;
    HostConfig config;
    config.display = v.options.display;
    config.windowId = v.options.windowId;
    if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env && *env) {
        config.xscreensaverWindow = ParseWindowId(env);
        if (!config.xscreensaverWindow && !config.windowId) {
            std::fprintf(stderr, "%s: bad $XSCREENSAVER_WINDOW \"%s\"\n", program.c_str(), PrintableText(env).c_str());
            return 1;
        }
    }
    config.root = v.options.root;
    config.fullscreen = v.options.fullscreen;
    if (v.options.geometry) {
        config.width = v.options.geometry->width;
        config.height = v.options.geometry->height;
        config.x = v.options.geometry->x;
        config.y = v.options.geometry->y;
    }
    config.capture = !v.options.black;

    std::string error;
    v.host = OpenHost(config, error);
    if (!v.host) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), PrintableText(error).c_str());
        return 1;
    }
    if (v.options.sound) {
        v.sound = OpenSoundPlayer(error);
        if (!v.sound) std::fprintf(stderr, "%s: %s; running without sound\n", program.c_str(), error.c_str());
    }
    int startX = 0, startY = 0;
    PointerPosition(*v.host, startX, startY);
    ResetMouseTracker(v.mouse, startX, startY);

    const int status = Run(v);
    ReleaseAnimation(v.animation);
    v.surface.reset();
    v.sound.reset();
    v.host.reset();
    return status;
}

}  // namespace
}  // namespace vermix::x11

int main(int argc, char** argv) { return vermix::x11::Main(argc, argv); }
