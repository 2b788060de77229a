// What a fuzz target asserts: a broken rule prints what it was and aborts,
// which libFuzzer reports as a crash and keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vermix::fuzz {

inline void Require(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

// True when `text` is one line of printable text: what a tool may print as
// its one line about an error.
template <typename Text>
bool IsOneLine(const Text& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace vermix::fuzz
