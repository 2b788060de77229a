// vermix's command line: any argument vector. What is accepted lies in the
// documented ranges; anything else is one line of error (or the help).
#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "options.h"
#include "require.h"

using namespace vermix::linux_saver;
using vermix::fuzz::IsOneLine;
using vermix::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = vermix::fuzz::Arguments(data, size);
    const ParseResult parsed = ParseOptions(args);
    if (parsed.help || parsed.version) {
        Require(parsed.error.empty(), "help and version are no error");
        return 0;
    }
    if (!parsed.error.empty()) {
        Require(IsOneLine(parsed.error), "an error is one line of text");
        return 0;
    }
    const Options& o = parsed.options;
    if (o.delayMicroseconds) Require(*o.delayMicroseconds >= 0 && *o.delayMicroseconds <= 10'000'000, "delay in range");
    if (o.seed) Require(*o.seed < 86'400'000u, "the seed is a millisecond of the day");
    if (o.ticks) Require(*o.ticks >= 0, "ticks are not negative");
    if (o.windowId) Require(*o.windowId >= 1 && *o.windowId <= 0x1FFFFFFFul, "a window id is an X resource id");
    if (o.geometry) {
        const Geometry& g = *o.geometry;
        Require(g.width >= 1 && g.height >= 1 && g.x >= 0 && g.y >= 0, "a geometry has a size and a place");
    }
    for (const int width : {0, 1, kPreviewWidthLimit - 1, kPreviewWidthLimit, 1 << 20})
        Require(TickDelayMicroseconds(o, width) >= 0, "the tick delay is not negative");
    return 0;
}
