// The one random source of the animation: a 32-bit linear congruential
// generator whose every draw is part of the reproducible picture.
#pragma once

#include <cstdint>

namespace vermix {

struct RandomSource {
    std::uint32_t state = 0;
};

// Advances the state and returns an integer in [0, n): the high 32 bits of
// the 64-bit product n * state.
inline std::uint32_t Random(RandomSource& source, std::uint32_t n) {
    source.state = source.state * 134775813u + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(n) * source.state) >> 32);
}

// The length of a day on the seed's clock. UTC without leap seconds, as
// the system clocks count it: every day has exactly this many.
constexpr std::uint32_t kMillisecondsPerDay = 86'400'000;

// Where the seed comes from: milliseconds of the UTC time of day,
// 0 to kMillisecondsPerDay - 1. Front ends read the system clock; the
// renderer and the tests hand in a fixed value so that a run can be
// reproduced.
struct Clock {
    virtual ~Clock() = default;
    virtual std::uint32_t MillisecondsOfDay() = 0;
};

// A clock that always answers the same value.
struct FixedClock final : Clock {
    explicit FixedClock(std::uint32_t ms) : value(ms) {}
    std::uint32_t MillisecondsOfDay() override { return value; }
    std::uint32_t value;
};

constexpr std::uint32_t MillisecondsOfDay(int hour, int minute, int second, int millisecond) {
    return static_cast<std::uint32_t>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond);
}

inline void Seed(RandomSource& source, Clock& clock) { source.state = clock.MillisecondsOfDay(); }

}  // namespace vermix
