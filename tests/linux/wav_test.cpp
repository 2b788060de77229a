/*
 * Builds RIFF files byte by byte to test the WAV reader. Put16 and Put32 write little-endian
 * integers, Chunk wraps a body with its id and size, Format builds an fmt body, and Riff adds the
 * outer header, so each case can change exactly one field. Parse hands a string's bytes to
 * ParseWav. The tests cover which files are read and which are refused, how a trailing partial
 * frame is cut, how TenthOfASecond rounds to whole frames, and whether the embedded sounds match a
 * JSON file of facts.
 */
#include "wav.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <string>

#include "core/animation.h"
#include "embedded_sounds.h"

namespace vermix::linux_saver {
namespace {

// Writes the low byte first, as RIFF stores integers: 11025 is 0x2B11 and becomes 0x11 0x2B 0x00
// 0x00.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// The size field counts the body only. An odd body gets one zero pad byte that the size leaves
// out, so a reader must skip that byte to reach the next chunk.
std::string Chunk(const char* id, const std::string& body) {
    std::string s(id, 4);
    Put32(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    if (body.size() % 2) s += '\0';
    return s;
}

// Byte rate and block align are derived from the other fields. For example, 2 channels at 44100 Hz
// and 16 bits give 176400 bytes a second and 4-byte frames.
std::string Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::string f;
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<std::uint16_t>(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// The RIFF size covers the WAVE tag and all chunks, but not the RIFF id or the size field itself.
std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    Put32(s, static_cast<std::uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

std::optional<WavSound> Parse(const std::string& bytes) {
    return ParseWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(ParseWav, ReadsFormatAndSamplesPastOtherChunks) {
    // The three-byte LIST chunk is odd, so its pad byte must also be skipped before the data chunk
    // can be found.
    const auto sound =
        Parse(Riff(Chunk("fmt ", Format(1, 1, 11025, 8)) + Chunk("LIST", "abc") + Chunk("data", "\x80\x81\x7f")));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->sampleRate, 11025);
    EXPECT_EQ(sound->bitsPerSample, 8);
    EXPECT_EQ(sound->samples, (std::vector<std::uint8_t>{0x80, 0x81, 0x7f}));
}

TEST(ParseWav, RefusesWhatItCannotPlay) {
    const std::string fmt = Chunk("fmt ", Format(1, 1, 11025, 8));
    const std::string data = Chunk("data", "\x80\x80");
    const std::string good = Riff(fmt + data);
    // Each input differs from a playable file in one way. For "33 channels" the data is 66 bytes,
    // one whole frame, so only the channel count can cause the refusal. In "cut short" the
    // two-byte data chunk has no pad, so dropping the last byte leaves fewer sample bytes than its
    // size claims.
    for (const auto& [label, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"empty", ""},
             {"not RIFF", "RIFX" + good.substr(4)},
             {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
             {"cut short inside the data", good.substr(0, good.size() - 1)},
             {"no data chunk", Riff(fmt)},
             {"data before format", Riff(data + fmt)},
             {"compressed", Riff(Chunk("fmt ", Format(2, 1, 11025, 4)) + data)},
             {"24-bit", Riff(Chunk("fmt ", Format(1, 1, 11025, 24)) + data)},
             {"no channels", Riff(Chunk("fmt ", Format(1, 0, 11025, 8)) + data)},
             {"33 channels", Riff(Chunk("fmt ", Format(1, 33, 11025, 8)) + Chunk("data", std::string(66, '\x80')))},
             {"rate 0", Riff(Chunk("fmt ", Format(1, 1, 0, 8)) + data)},
             {"rate above 384000", Riff(Chunk("fmt ", Format(1, 1, 384001, 8)) + data)},
             {"empty data", Riff(fmt + Chunk("data", ""))},
             {"not one whole frame", Riff(Chunk("fmt ", Format(1, 2, 44100, 16)) + Chunk("data", "\1\2\3"))},
         }) {
        EXPECT_FALSE(Parse(bytes)) << label;
    }
}

// The sound thread writes whole frames: a last partial frame is dropped.
TEST(ParseWav, DropsAPartialLastFrame) {
    // Two channels of 16 bits make 4-byte frames. Seven data bytes hold one whole frame and three
    // left over, so only the first 4 bytes are kept.
    const auto sound = Parse(Riff(Chunk("fmt ", Format(1, 2, 22050, 16)) + Chunk("data", "\1\2\3\4\5\6\7")));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(FrameBytes(*sound), 4u);
}

TEST(TenthOfASecond, IsWholeFramesAndAtLeastOne) {
    const auto format = [](int channels, int rate, int bits) {
        WavSound sound;
        sound.channels = channels;
        sound.sampleRate = rate;
        sound.bitsPerSample = bits;
        return sound;
    };
    // At 11025 Hz a tenth of a second is 1102.5 frames, cut to 1102 one-byte frames. At 44100 Hz
    // in 16-bit stereo it is 4410 four-byte frames, or 17640 bytes.
    EXPECT_EQ(TenthOfASecond(format(1, 11025, 8)), 1102u);
    EXPECT_EQ(TenthOfASecond(format(2, 44100, 16)), 17640u);
    EXPECT_EQ(TenthOfASecond(format(32, 384000, 16)), 2457600u);
    // At 5 Hz a tenth of a second is less than one frame, so one 4-byte frame is given.
    EXPECT_EQ(TenthOfASecond(format(2, 5, 16)), 4u);
}

// The sounds built into vermix, when the build had them: the three, in the
// format and of the lengths the Windows saver's carry too.
TEST(EmbeddedSounds, AreTheThreeLoopingSounds) {
    if (kEmbeddedSoundCount == 0) GTEST_SKIP() << "built without the sounds";
    std::ifstream file(VERMIX_SOUND_FACTS);
    // The facts file path comes from the VERMIX_SOUND_FACTS macro. A missing or malformed file
    // makes parse throw, which fails the test.
    const nlohmann::json facts = nlohmann::json::parse(file);
    const nlohmann::json& format = facts.at("format");
    ASSERT_EQ(format.at("encoding"), "PCM");
    const nlohmann::json& sounds = facts.at("sounds");
    ASSERT_EQ(kEmbeddedSoundCount, kSoundCount);
    ASSERT_EQ(sounds.size(), static_cast<std::size_t>(kSoundCount));
    for (int i = 0; i < kEmbeddedSoundCount; ++i) {
        const nlohmann::json& want = sounds.at(static_cast<std::size_t>(i));
        ASSERT_EQ(want.at("number"), kFirstSound + i);
        const auto sound = ParseWav(kEmbeddedSounds[i].data, kEmbeddedSounds[i].size);
        ASSERT_TRUE(sound) << kFirstSound + i;
        EXPECT_EQ(sound->channels, format.at("channels"));
        EXPECT_EQ(sound->sampleRate, format.at("sample_rate"));
        EXPECT_EQ(sound->bitsPerSample, format.at("bits_per_sample"));
        // The facts give lengths in frames, so they are scaled by the frame size before being
        // compared with the byte count.
        EXPECT_EQ(sound->samples.size(), want.at("samples").get<std::size_t>() * FrameBytes(*sound)) << kFirstSound + i;
    }
}

}  // namespace
}  // namespace vermix::linux_saver
