// The command line of vermix-render, parsed into plain values. Parsing is a
// pure function so that every malformed line is tested without running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/run_values.h"
#include "core/animation.h"

namespace vermix::render {

using cli::kMaxFieldSide;
using cli::kMaxTicks;
// An animation's frames are stamped in milliseconds of 32-bit signed range,
// a saver tick lasting 40 ms; the last frame is held for --every ticks, so
// the run and one more frame period must fit in that range.
constexpr std::int64_t kMaxAnimatedTicks = 2147483647 / kTickMilliseconds;

struct RenderOptions {
    int width = 0, height = 0;
    std::uint32_t seed = 0;
    std::int64_t ticks = 0;
    bool turbo = false;
    bool sound = false;
    std::string background;  // empty: a black field
    std::string out;
    std::string texture;  // empty: not written
    std::string state;    // empty: not written
    std::string animate;  // empty: no animation written
    std::int64_t every = 1;  // ticks from one animation frame to the next
};

struct ParsedCommandLine {
    enum class Kind { Run, Help, Version, Error };
    Kind kind = Kind::Error;
    RenderOptions options;  // meaningful for Run
    std::string error;      // one line naming the problem and the value, for Error
};

// Parses the arguments after the program name. `--flag value` and
// `--flag=value` are both accepted; `--help` (or `-h`) anywhere asks for the
// usage, and otherwise `--version` anywhere for the version.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The usage text printed by --help, ending with a newline.
std::string UsageText();

}  // namespace vermix::render
