// The three values that pick a reproducible run: the field's size, the
// seed and the number of ticks. vermix-render takes them as flags and the
// web page from its address; both check them here, so that a bad value
// gets the same limits and the same words wherever it was typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers.h"

namespace vermix::cli {

// The largest field side accepted. Both images of the field are held in
// memory at four bytes a pixel, so this keeps a typing slip from asking for
// gigabytes; it is far beyond any screen the saver runs on.
constexpr int kMaxFieldSide = 16384;
constexpr std::int64_t kMaxTicks = 2147483647;

// Each reads `value`, given under `name` ("--size", "size"), into its
// result and returns an empty string, or returns one line naming the
// value and what was expected.
std::string ReadFieldSize(std::string_view name, std::string_view value, Size& size);
std::string ReadSeed(std::string_view name, std::string_view value, std::uint32_t& seed);
std::string ReadTicks(std::string_view name, std::string_view value, std::int64_t& ticks);

}  // namespace vermix::cli
