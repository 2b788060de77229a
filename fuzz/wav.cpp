// The WAVE reader behind vermix's sounds: any bytes. What it accepts, the
// sound thread can play: a whole number of frames in a format a sound
// server takes, written a tenth of a second at a time.
#include <cstdint>

#include "require.h"
#include "wav.h"

using vermix::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sound = vermix::linux_saver::ParseWav(data, size);
    if (!sound) return 0;
    Require(sound->channels >= 1 && sound->channels <= vermix::linux_saver::kMaxChannels, "channels a server takes");
    Require(sound->sampleRate >= 1 && sound->sampleRate <= vermix::linux_saver::kMaxSampleRate, "a rate a server takes");
    Require(sound->bitsPerSample == 8 || sound->bitsPerSample == 16, "8- or 16-bit samples");
    const std::size_t frame = vermix::linux_saver::FrameBytes(*sound);
    Require(!sound->samples.empty() && sound->samples.size() % frame == 0, "whole frames, at least one");
    Require(sound->samples.size() <= size, "the samples come from the file");
    const std::size_t chunk = vermix::linux_saver::TenthOfASecond(*sound);
    Require(chunk >= frame && chunk % frame == 0, "each write is whole frames");
    return 0;
}
