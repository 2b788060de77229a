// The colony's state after a run, as JSON, so that tests and tools can check
// a run without decoding pictures.
#pragma once

#include <string>
#include <vector>

#include "core/colony.h"

namespace vermix::render {

// {"active", "random_state", "grid": [w, h], "sounds": [...], "crawlers":
// [{"head", "tail", "length", "direction", "trail": points 1 to length}]},
// every crawler in array order, on one line ending with a newline.
std::string StateJson(const Animation& animation, const std::vector<int>& sounds);

}  // namespace vermix::render
