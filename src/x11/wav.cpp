/*
 * Reads a RIFF WAVE file held in memory into its PCM format fields and a copy of its sample bytes.
 * After the 12-byte header it steps from chunk to chunk, filling the format from "fmt " and
 * returning at the first "data"; a malformed chunk, or no data chunk, gives nullopt.
 */
#include "wav.h"

#include <cstring>

namespace vermix::x11 {
namespace {

// p[3] is widened first, so shifting a byte of 0x80 or more by 24 stays in unsigned range.
std::uint32_t Le32(const std::uint8_t* p) {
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
    // at never passes size here, so the subtraction cannot wrap.
    while (size - at >= 8) {
        const std::uint8_t* chunk = bytes + at;
        const std::size_t length = Le32(chunk + 4);
        // Comparing against size - at - 8 rather than summing at + 8 + length keeps a huge length
        // from overflowing.
        if (length > size - at - 8) return std::nullopt;  // runs past the end
        const std::uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || Le16(body) != 1) return std::nullopt;  // PCM only
            sound.channels = Le16(body + 2);
            sound.sampleRate = static_cast<int>(Le32(body + 4));
            sound.bitsPerSample = Le16(body + 14);
            if (sound.channels < 1 || sound.sampleRate < 1 ||
                (sound.bitsPerSample != 8 && sound.bitsPerSample != 16))
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data chunk seen before any fmt chunk is refused, not skipped.
            if (!haveFormat || length == 0) return std::nullopt;
            sound.samples.assign(body, body + length);
            return sound;
        }
        // A 5-byte chunk moves at by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);  // chunks are padded to even sizes
        if (at > size) break;
    }
    return std::nullopt;
}

}  // namespace vermix::x11
