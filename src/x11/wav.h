// The RIFF WAVE container of the three sounds: just enough to find the
// sample format and the sample bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vermix::x11 {

struct WavSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::uint8_t> samples;
};

// nullopt unless the bytes are a complete PCM WAVE file with a "fmt " chunk
// before its "data" chunk.
std::optional<WavSound> ParseWav(const std::uint8_t* bytes, std::size_t size);

}  // namespace vermix::x11
