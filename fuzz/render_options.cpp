// vermix-render's command line: any argument vector. A run gets values in
// their documented ranges that read back the same when written out again;
// anything else is one line of error (or the help).
#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "options.h"
#include "require.h"

using namespace vermix::render;
using vermix::fuzz::IsOneLine;
using vermix::fuzz::Require;

namespace {

// The options written out as a command line, each value after "=" so that
// any file name (even one starting with "--") stays one value.
std::vector<std::string> Canonical(const RenderOptions& o) {
    std::vector<std::string> args = {"--size=" + std::to_string(o.width) + "x" + std::to_string(o.height),
                                     "--seed=" + std::to_string(o.seed), "--ticks=" + std::to_string(o.ticks),
                                     "--out=" + o.out};
    if (o.turbo) args.push_back("--turbo");
    if (o.sound) args.push_back("--sound");
    if (!o.background.empty()) args.push_back("--background=" + o.background);
    if (!o.texture.empty()) args.push_back("--texture=" + o.texture);
    if (!o.state.empty()) args.push_back("--state=" + o.state);
    if (!o.animate.empty()) {
        args.push_back("--animate=" + o.animate);
        args.push_back("--every=" + std::to_string(o.every));
    }
    return args;
}

bool Same(const RenderOptions& a, const RenderOptions& b) {
    return a.width == b.width && a.height == b.height && a.seed == b.seed && a.ticks == b.ticks &&
           a.turbo == b.turbo && a.sound == b.sound && a.background == b.background && a.out == b.out &&
           a.texture == b.texture && a.state == b.state && a.animate == b.animate && a.every == b.every;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = vermix::fuzz::Arguments(data, size);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::Help:
        case ParsedCommandLine::Kind::Version:
            return 0;
        case ParsedCommandLine::Kind::Error:
            Require(!parsed.error.empty() && IsOneLine(parsed.error), "an error is one line of text");
            return 0;
        case ParsedCommandLine::Kind::Run:
            break;
    }
    const RenderOptions& o = parsed.options;
    Require(o.width >= 1 && o.width <= kMaxFieldSide && o.height >= 1 && o.height <= kMaxFieldSide,
            "the field is 1 to 16384 on each side");
    Require(o.seed < vermix::kMillisecondsPerDay, "the seed is a millisecond of the day");
    Require(o.ticks >= 0 && o.ticks <= kMaxTicks, "the ticks are within range");
    Require(!o.out.empty(), "a run has an output");
    Require(o.every >= 1 && (o.animate.empty() ? o.every == 1 : o.ticks + o.every <= kMaxAnimatedTicks),
            "an animation is at most so many ticks long, a frame at least every tick");
    const ParsedCommandLine again = ParseCommandLine(Canonical(o));
    Require(again.kind == ParsedCommandLine::Kind::Run && Same(again.options, o), "the options read back the same");
    return 0;
}
