// One run of vermix-render: the saver's creation and timer ticks on an image
// in memory, then the files asked for.
#pragma once

#include <ostream>

#include "options.h"

namespace vermix::render {

constexpr int kExitBadInput = 2;

// Runs the animation as `options` say and writes its outputs. Returns the
// process exit code: 0, or kExitBadInput after one line on `errors` naming
// the problem, with no output file left behind.
int RunRender(const RenderOptions& options, std::ostream& errors);

}  // namespace vermix::render
