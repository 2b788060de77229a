#include "saver_loop.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <utility>

#include "background.h"
#include "saver/monitor_layout.h"

namespace vermix::linux_saver {
namespace {

// Waits up to this long may leave what the display sends until their end;
// a longer tick (a large -delay) would leave a key press unanswered.
constexpr long long kMostHeldMicroseconds = 100'000;

bool Drawing(const SaverRun& run, const Colony& c) {
    return !run.poweredOff.contains(c.output) && (!run.options.ticks || c.ticksDone < *run.options.ticks);
}

// Only the first colony's sounds are played: the sound is one for the whole
// session, and several colonies would change it several times as often.
bool PlaysSound(const SaverRun& run, const Colony& c) {
    return std::none_of(run.colonies.begin(), run.colonies.end(),
                        [&](const auto& other) { return other->order < c.order; });
}

Colony* Find(SaverRun& run, int output) {
    for (auto& c : run.colonies)
        if (c->output == output) return c.get();
    return nullptr;
}

void Forget(SaverRun& run, int output) {
    std::erase_if(run.colonies, [&](const auto& c) {
        if (c->output != output) return false;
        ReleaseAnimation(c->animation);
        return true;
    });
}

// Sets up (again) the colony of an output that is ready: the field at the
// output's size over its picture, in the host's image when it keeps one,
// the colony seeded for its place in the order, and the first paint. False
// when the host cannot draw the output.
bool StartColony(SaverRun& run, int output) {
    // The old colony goes first: a host may replace the image it draws into.
    Forget(run, output);
    const OutputView view = run.host->Output(output);
    if (!view.failure.empty()) {
        run.failure = view.failure;
        return false;
    }
    if (view.width <= 0 || view.height <= 0) return true;
    if (!run.order.contains(output)) run.order[output] = run.nextOrder++;

    auto c = std::make_unique<Colony>();
    c->output = output;
    c->order = run.order[output];
    const Picture none;
    std::vector<Colour> background = FieldBackground(view.picture ? *view.picture : none, view.width, view.height,
                                                     view.pictureX, view.pictureY, run.options.black);
    if (view.image.pixels)
        c->surface = std::make_unique<ChangeTrackingSurface>(view.image, view.format, std::move(background));
    else
        c->surface = std::make_unique<ChangeTrackingSurface>(view.width, view.height, std::move(background));
    if (run.host->Needs().writtenPixels) {
        c->written = std::make_unique<std::vector<std::uint32_t>>();
        c->surface->LogWrites(c->written.get());
    }
    const SaverSettings settings = SettingsFromFlags(!run.options.black, run.options.turbo, run.options.sound);
    FixedClock seed(MonitorSeed(run.reading, c->order));
    Clock& clock = run.clock && c->order == 0 ? *run.clock : seed;
    const int firstSound = StartAnimation(c->animation, view.width, view.height, settings, clock);
    run.colonies.push_back(std::move(c));
    Colony& colony = *run.colonies.back();
    if (firstSound && run.sound && PlaysSound(run, colony)) PlayLooping(*run.sound, firstSound);

    colony.surface->ShowBackground();
    run.host->Present(output, colony.surface->Image(), {Rect{0, 0, view.width, view.height}}, nullptr);

    if (run.previewPace && colony.order == 0) {
        run.delayMicroseconds = TickDelayMicroseconds(run.options, view.width);
        run.nextTick = SteadyClock::now() + std::chrono::microseconds(run.delayMicroseconds);
    }
    return true;
}

}  // namespace

std::vector<std::size_t> SeedingOrder(const std::vector<OutputPlace>& places) {
    std::vector<std::size_t> order(places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (places[a].x != places[b].x) return places[a].x < places[b].x;
        return places[a].y < places[b].y;
    });
    return order;
}

void SeedOutputs(SaverRun& run, const std::vector<OutputView>& outputs) {
    std::vector<OutputPlace> places;
    for (const OutputView& o : outputs) places.push_back({o.left, o.top});
    for (const std::size_t i : SeedingOrder(places))
        if (!run.order.contains(outputs[i].id)) run.order[outputs[i].id] = run.nextOrder++;
}

bool AnyDrawing(const SaverRun& run) {
    return std::any_of(run.colonies.begin(), run.colonies.end(), [&](const auto& c) { return Drawing(run, *c); });
}

void Tick(SaverRun& run) {
    const int mostAreas = run.host->Needs().mostAreas;
    for (auto& c : run.colonies) {
        if (!Drawing(run, *c)) continue;
        const int sound = TickAnimation(c->animation, *c->surface);
        if (sound && run.sound && PlaysSound(run, *c)) PlayLooping(*run.sound, sound);
        run.host->Present(c->output, c->surface->Image(), c->surface->TakeChanges(mostAreas),
                          c->written.get());
        if (c->written) c->written->clear();
        ++c->ticksDone;
    }
    if (run.options.fps) {
        ++run.fpsTicks;
        const auto now = SteadyClock::now();
        const double seconds = std::chrono::duration<double>(now - run.fpsSince).count();
        if (seconds >= 1.0) {
            std::fprintf(stderr, "%s: %.1f frames per second\n", run.program.c_str(),
                         static_cast<double>(run.fpsTicks) / seconds);
            run.fpsSince = now;
            run.fpsTicks = 0;
        }
    }
}

bool Handle(SaverRun& run, const HostEvent& event) {
    switch (event.kind) {
        case HostEventKind::OutputReady: run.ready.insert(event.output); return true;
        case HostEventKind::OutputGone:
            run.ready.erase(event.output);
            run.poweredOff.erase(event.output);
            Forget(run, event.output);
            return true;
        case HostEventKind::PowerChanged:
            // A colony whose output is off waits where it was; one that
            // starts while its output is off waits too.
            if (event.on)
                run.poweredOff.erase(event.output);
            else
                run.poweredOff.insert(event.output);
            return true;
        case HostEventKind::Exposed:
            if (Colony* c = Find(run, event.output))
                run.host->Present(c->output, c->surface->Image(), {Rect{event.x, event.y, event.width, event.height}},
                                  nullptr);
            return true;
        case HostEventKind::PointerMoved:
            // Where the pointer first shows itself over a cover is where it
            // was when the saver started, unless the host could tell.
            if (!run.pointerSeen) {
                run.pointerSeen = true;
                ResetMouseTracker(run.mouse, event.x, event.y);
                return true;
            }
            return !PointerMoveAsksClose(run.mouse, event.x, event.y);
        case HostEventKind::Input:
        case HostEventKind::Closed: return false;
        case HostEventKind::None: return true;
    }
    return true;
}

bool StartReady(SaverRun& run) {
    const std::set<int> ready = std::exchange(run.ready, {});
    for (const int output : ready)
        if (!StartColony(run, output)) return false;
    return true;
}

int Run(SaverRun& run) {
    if (int x = 0, y = 0; run.host->PointerAtStart(x, y)) {
        run.pointerSeen = true;
        ResetMouseTracker(run.mouse, x, y);
    }
    run.fpsSince = SteadyClock::now();
    run.nextTick = SteadyClock::now() + std::chrono::microseconds(run.delayMicroseconds);
    for (;;) {
        long long timeout = -1;
        if (!run.ready.empty()) {
            timeout = 0;  // read the rest of a burst, then start over once
        } else if (AnyDrawing(run)) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(run.nextTick - SteadyClock::now());
            timeout = std::max<long long>(0, left.count());
        }
        // While drawing, input and the display's news are read once a tick:
        // nothing they bring needs an answer sooner than the next tick.
        const HostEvent event = run.host->WaitEvent(timeout, timeout > 0 && timeout <= kMostHeldMicroseconds);
        if (event.kind != HostEventKind::None) {
            if (!Handle(run, event)) return 0;
            continue;
        }
        if (!run.ready.empty()) {
            if (StartReady(run)) continue;
            std::fprintf(stderr, "%s: %s\n", run.program.c_str(), run.failure.c_str());
            return 1;
        }
        const auto now = SteadyClock::now();
        const auto period = std::chrono::microseconds(run.delayMicroseconds);
        if (!AnyDrawing(run)) {
            run.nextTick = now + period;
        } else if (now >= run.nextTick) {
            Tick(run);
            run.nextTick = NextTickDue(run.nextTick, period, SteadyClock::now());
        }
    }
}

void EndRun(SaverRun& run) {
    for (auto& c : run.colonies) ReleaseAnimation(c->animation);
    run.colonies.clear();
}

SaverRun StartingRun(const Options& options, const std::string& program) {
    SaverRun run;
    run.options = options;
    run.program = program;
    // A full-size field's period; where the host may be a preview, its
    // first colony sets the pace again once its width is known.
    run.delayMicroseconds = TickDelayMicroseconds(options, kPreviewWidthLimit);
    return run;
}

int RunWithSound(SaverRun& run) {
    SoundPlayerPtr sound;
    if (run.options.sound) {
        std::string error;
        sound = OpenSoundPlayer(error);
        if (!sound) std::fprintf(stderr, "%s: %s; running without sound\n", run.program.c_str(), error.c_str());
    }
    run.sound = sound.get();
    const int status = Run(run);
    EndRun(run);
    run.sound = nullptr;
    return status;
}

}  // namespace vermix::linux_saver
