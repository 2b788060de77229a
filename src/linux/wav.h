// The RIFF WAVE container of the three sounds: just enough to find the
// sample format and the sample bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vermix::linux_saver {

// The format as the file states it, and the sample bytes of its data chunk.
struct WavSound {
    int channels = 0, sampleRate = 0, bitsPerSample = 0;
    std::vector<std::uint8_t> samples;
};

// The most channels and the highest rate a PulseAudio stream takes.
constexpr int kMaxChannels = 32;
constexpr int kMaxSampleRate = 384000;

// nullopt unless the bytes are a complete PCM WAVE file with a "fmt " chunk
// before its "data" chunk, in a format a sound server takes (8- or 16-bit,
// up to kMaxChannels and kMaxSampleRate) and with at least one whole frame.
// A partial frame at the end of the data is dropped.
std::optional<WavSound> ParseWav(const std::uint8_t* bytes, std::size_t size);

// Bytes of one frame: a sample for every channel.
std::size_t FrameBytes(const WavSound& sound);

// How much the sound thread writes at a time: a tenth of a second of whole
// frames, at least one frame.
std::size_t TenthOfASecond(const WavSound& sound);

}  // namespace vermix::linux_saver
