// vermix: the crawler animation as an X11 program, in its own window or,
// the way XScreenSaver runs its hacks, in a window it is handed. The run
// itself is the shared loop (saver_loop) with one output, the window; this
// file ties it to the X server.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/printable_text.h"
#include "core/system_clock.h"
#include "options.h"
#include "saver_loop.h"
#include "vermix_version.h"
#include "x11_host.h"

namespace vermix::x11 {
namespace {

using linux_saver::SaverRun;

struct X11Display final : linux_saver::DisplayHost {
    X11Host& host;
    explicit X11Display(X11Host& h) : host(h) {}
    HostEvent WaitEvent(long long timeoutMicroseconds, bool) override {
        return x11::WaitEvent(host, timeoutMicroseconds);
    }
    OutputView Output(int) override { return x11::Output(host); }
    // The image is the host's own: the areas are all it needs.
    void Present(int, const PixelBuffer&, const std::vector<Rect>& areas,
                 const std::vector<std::uint32_t>*) override {
        x11::Present(host, areas);
    }
    // Each area is a request the server handles on its own: a few merged ones.
    linux_saver::PresentNeeds Needs() const override { return {kMaxChangeRects, false}; }
    bool PointerAtStart(int& x, int& y) override {
        PointerPosition(host, x, y);
        return true;
    }
};

int Main(int argc, char** argv) {
    const std::string program = "vermix";
    const std::vector<std::string> args(argv + 1, argv + argc);
    const linux_saver::ParseResult parsed = linux_saver::ParseOptions(args);
    if (const auto answered =
            linux_saver::AnswerWithoutRunning(parsed, program, linux_saver::Program::X11, VERMIX_VERSION))
        return *answered;

    const linux_saver::Options& options = parsed.options;
    HostConfig config;
    config.display = options.display;
    config.windowId = options.windowId;
    if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env && *env) {
        config.xscreensaverWindow = linux_saver::ParseWindowId(env);
        if (!config.xscreensaverWindow && !config.windowId) {
            std::fprintf(stderr, "%s: bad $XSCREENSAVER_WINDOW \"%s\"\n", program.c_str(), PrintableText(env).c_str());
            return 1;
        }
    }
    config.root = options.root;
    config.fullscreen = options.fullscreen;
    if (options.geometry) {
        config.width = options.geometry->width;
        config.height = options.geometry->height;
        config.x = options.geometry->x;
        config.y = options.geometry->y;
    }
    config.capture = !options.black;

    std::string error;
    HostPtr host = OpenHost(config, error);
    if (!host) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), PrintableText(error).c_str());
        return 1;
    }
    // One window: with -seed every start takes that seed; without, the
    // clock is read as each start happens, as a single screen does.
    SystemClock systemClock;
    SaverRun run = linux_saver::StartingRun(options, program);
    run.reading = options.seed.value_or(0);
    if (!options.seed) run.clock = &systemClock;
    run.previewPace = true;
    X11Display display(*host);
    run.host = &display;
    return linux_saver::RunWithSound(run);
}

}  // namespace
}  // namespace vermix::x11

int main(int argc, char** argv) { return vermix::x11::Main(argc, argv); }
