// vermix-wayland: the crawler animation over every output of a Wayland
// session, each output over its own picture with a colony of its own. The
// run itself is the shared loop (saver_loop); this file ties it to the
// compositor.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/printable_text.h"
#include "core/system_clock.h"
#include "options.h"
#include "saver_loop.h"
#include "stop_signal.h"
#include "vermix_version.h"
#include "wayland_host.h"

namespace vermix::wayland {
namespace {

using linux_saver::SaverRun;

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

int Main(int argc, char** argv) {
    // Before the sound's thread, which must not take the stop signals.
    const int stopFd = OpenStopSignals();
    const std::string program = "vermix-wayland";
    const std::vector<std::string> args(argv + 1, argv + argc);
    const linux_saver::ParseResult parsed = linux_saver::ParseOptions(args, linux_saver::Program::Wayland);
    if (const auto answered =
            linux_saver::AnswerWithoutRunning(parsed, program, linux_saver::Program::Wayland, VERMIX_VERSION))
        return *answered;

    SaverRun run = linux_saver::StartingRun(parsed.options, program);
    SystemClock systemClock;
    run.reading = run.options.seed ? *run.options.seed : systemClock.MillisecondsOfDay();

    std::string error, notice;
    HostPtr host = OpenHost(HostConfig{!run.options.black, run.options.windowMode, stopFd}, error, notice);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), PrintableText(error).c_str());
        return 1;
    }
    if (!notice.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), notice.c_str());
    WaylandDisplay display(*host);
    run.host = &display;
    linux_saver::SeedOutputs(run, InitialOutputs(*host));
    // The covers go (with the host) only after the colonies and the sound.
    return linux_saver::RunWithSound(run);
}

}  // namespace
}  // namespace vermix::wayland

int main(int argc, char** argv) { return vermix::wayland::Main(argc, argv); }
