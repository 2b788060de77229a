/*
 * Reads a RIFF WAVE file from memory by walking its chunks after the 12-byte header. It checks
 * each chunk's length against the bytes left, takes the format from "fmt " and returns at the
 * first "data" chunk. FrameBytes and TenthOfASecond turn that format into the sizes the sound
 * thread writes.
 */
#include "wav.h"

#include <cstring>

namespace vermix::linux_saver {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    // p[3] is widened to 32 bits before its shift; as a promoted int, a top byte of 128 or more
    // shifted by 24 would overflow.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<WavSound> ParseWav(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavSound sound;
    bool haveFormat = false;
    std::size_t at = 12;
    // The test is written as `size - at` so nothing wraps. `at` never exceeds `size` here, because
    // the loop breaks once it does.
    while (size - at >= 8) {
        const std::uint8_t* chunk = bytes + at;
        const std::size_t length = Le32(chunk + 4);
        // Comparing with the bytes left, rather than adding `length` to `at`, keeps a huge stated
        // length from wrapping around.
        if (length > size - at - 8) return std::nullopt;  // runs past the end
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Format tag 1 is PCM. The 16 bytes cover the fields read: the tag, channels at 2,
            // rate at 4 and bits per sample at 14.
            if (length < 16 || Le16(body) != 1) return std::nullopt;  // PCM only
            sound.channels = Le16(body + 2);
            sound.sampleRate = static_cast<int>(Le32(body + 4));
            sound.bitsPerSample = Le16(body + 14);
            // The rate is checked as the unsigned value read, so a rate too large for int, which
            // the cast above may turn negative, is still rejected.
            if (sound.channels < 1 || sound.channels > kMaxChannels || Le32(body + 4) < 1 ||
                Le32(body + 4) > static_cast<std::uint32_t>(kMaxSampleRate) ||
                (sound.bitsPerSample != 8 && sound.bitsPerSample != 16))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            // A sound server takes whole frames only: a last, partial one
            // is dropped.
            const std::size_t whole = length - length % FrameBytes(sound);
            if (whole == 0) return std::nullopt;
            sound.samples.assign(body, body + whole);
            return sound;
        }
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
        if (at > size) break;
    }
    return std::nullopt;
}

std::size_t FrameBytes(const WavSound& sound) {
    return static_cast<std::size_t>(sound.channels) * static_cast<std::size_t>(sound.bitsPerSample / 8);
}

std::size_t TenthOfASecond(const WavSound& sound) {
    // Rates under 10 give zero frames here, which the line below raises to one frame.
    const std::size_t frames = static_cast<std::size_t>(sound.sampleRate) / 10;
    return (frames > 0 ? frames : 1) * FrameBytes(sound);
}

}  // namespace vermix::linux_saver
