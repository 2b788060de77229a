// The seed's clock for a program that runs live: the UTC time of day, read
// from the standard library's wall clock so that every front end reads it
// the same way.
#pragma once

#include <chrono>
#include <cstdint>

#include "random.h"

namespace vermix {

struct SystemClock final : Clock {
    std::uint32_t MillisecondsOfDay() override {
        // The wall clock counts from midnight UTC without leap seconds, so a
        // day is always kMillisecondsPerDay of its milliseconds.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
        return static_cast<std::uint32_t>(ms % kMillisecondsPerDay);
    }
};

}  // namespace vermix
