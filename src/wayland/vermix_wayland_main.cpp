// vermix-wayland: the crawler animation over every output of a Wayland
// session, each output over its own picture with a colony of its own. The
// run itself is the shared loop (saver_loop); this file ties it to the
// compositor, and with -idle to an idle source that starts each run.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/printable_text.h"
#include "core/system_clock.h"
#include "idle_watch.h"
#include "options.h"
#include "saver_loop.h"
#include "stop_signal.h"
#include "vermix_version.h"
#include "wayland_host.h"

namespace vermix::wayland {
namespace {

using linux_saver::SaverRun;

const std::string kProgram = "vermix-wayland";

// A present is a copy into shared memory and a damage request per area, with
// no system call of its own: many small areas cost less than the few wide
// bands a window system call per area would want.
constexpr int kPresentAreas = 4096;

struct WaylandDisplay final : linux_saver::DisplayHost {
    WaylandHost& host;
    explicit WaylandDisplay(WaylandHost& h) : host(h) {}
    HostEvent WaitEvent(long long timeoutMicroseconds, bool hold) override {
        return wayland::WaitEvent(host, timeoutMicroseconds, hold);
    }
    OutputView Output(int id) override { return wayland::Output(host, id); }
    void Present(int id, const PixelBuffer& image, const std::vector<Rect>& areas,
                 const std::vector<std::uint32_t>* written) override {
        wayland::Present(host, id, image, areas, written);
    }
    // A buffer that missed ticks takes the pixels written, not the areas.
    linux_saver::PresentNeeds Needs() const override { return {kPresentAreas, true}; }
    // Not known until the pointer first moves over a cover.
    bool PointerAtStart(int&, int&) override { return false; }
};

void Say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kProgram.c_str(), PrintableText(line).c_str()); }

// One run: the covers up, the colonies until input (or a stop signal) ends
// them, the covers down. Each run takes the clock afresh, unless -seed.
int RunOnce(const linux_saver::Options& options, int stopFd) {
    SaverRun run = linux_saver::StartingRun(options, kProgram);
    SystemClock systemClock;
    run.reading = run.options.seed ? *run.options.seed : systemClock.MillisecondsOfDay();

    std::string error, notice;
    HostPtr host = OpenHost(HostConfig{!run.options.black, run.options.windowMode, stopFd}, error, notice);
    if (!host) {
        Say(error);
        return 1;
    }
    if (!notice.empty()) Say(notice);
    WaylandDisplay display(*host);
    run.host = &display;
    linux_saver::SeedOutputs(run, InitialOutputs(*host));
    // The covers go (with the host) only after the colonies and the sound.
    return linux_saver::RunWithSound(run);
}

// -idle: nothing on screen until the session has been idle long enough,
// then a run, then the wait again; a stop signal ends it between runs too.
int WatchIdle(const linux_saver::Options& options, int stopFd) {
    std::string error;
    std::unique_ptr<IdleWatch> watch = OpenIdleWatch(*options.idleSeconds, stopFd, error);
    if (!watch) {
        Say(error);
        return 1;
    }
    for (;;) {
        std::string why;
        switch (watch->Wait(why)) {
            case IdleNews::Stopped: return 0;
            case IdleNews::Lost: Say(why); return 1;
            case IdleNews::Idle: break;
        }
        if (const int status = RunOnce(options, stopFd); status != 0) return status;
        if (StopAsked(stopFd)) return 0;
    }
}

int Main(int argc, char** argv) {
    // Before the sound's thread, which must not take the stop signals.
    const int stopFd = OpenStopSignals();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const linux_saver::ParseResult parsed = linux_saver::ParseOptions(args, linux_saver::Program::Wayland);
    if (const auto answered =
            linux_saver::AnswerWithoutRunning(parsed, kProgram, linux_saver::Program::Wayland, VERMIX_VERSION))
        return *answered;
    return parsed.options.idleSeconds ? WatchIdle(parsed.options, stopFd) : RunOnce(parsed.options, stopFd);
}

}  // namespace
}  // namespace vermix::wayland

int main(int argc, char** argv) { return vermix::wayland::Main(argc, argv); }
