/*
 * Plays the built-in WAVE sounds on a loop through one PulseAudio simple stream, written from a
 * thread that OpenSoundPlayer starts. PlayLooping only records the wanted sound and bumps a
 * request count under the mutex, then wakes the thread. PlayLoop notices the new count, flushes
 * what the server still holds, and writes the new sound from its start in tenth-of-a-second
 * pieces, wrapping at its end. The deleter sets `stopping`, wakes and joins the thread, and frees
 * the stream only after that, so the stream is not freed while the thread writes to it.
 */
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/animation.h"
#include "embedded_sounds.h"
#include "sound.h"
#include "wav.h"

namespace vermix::linux_saver {

// The build fails if the WAVE reader's limits part from PulseAudio's, so any sound ParseWav
// accepts fits a stream's sample spec.
static_assert(static_cast<unsigned>(kMaxChannels) == PA_CHANNELS_MAX &&
                  static_cast<unsigned>(kMaxSampleRate) == PA_RATE_MAX,
              "the WAVE reader accepts what a PulseAudio stream takes");

struct SoundPlayer {
    pa_simple* stream = nullptr;
    std::vector<WavSound> sounds;  // kSoundCount of them, all of one format
    std::mutex mutex;
    std::condition_variable changed;
    int wanted = -1;  // index into sounds; -1 silent
    unsigned requests = 0;  // counts PlayLooping calls: the same sound again restarts it
    bool stopping = false;
    std::thread thread;
};

namespace {

// A tenth of a second per write: a change of sound is heard within about
// that much plus the server's short buffer.
void PlayLoop(SoundPlayer& player) {
    int current = -1;
    unsigned seen = 0;
    std::size_t position = 0;
    for (;;) {
        bool restart = false;
        {
            std::unique_lock lock(player.mutex);
            // Before the first PlayLooping nothing is wanted, so the thread sleeps here rather
            // than writing silence.
            player.changed.wait(lock, [&] { return player.stopping || player.wanted >= 0; });
            if (player.stopping) return;
            if (player.requests != seen) {
                // Outside the lock below: the flush waits for the server.
                restart = current >= 0;
                seen = player.requests;
                current = player.wanted;
                position = 0;
            }
        }
        // The flush drops what the server buffered of the old sound so the new one is heard at
        // once. On the very first request nothing is playing, so no flush is done.
        if (restart) pa_simple_flush(player.stream, nullptr);
        const WavSound& sound = player.sounds[current];
        // Pieces are whole frames. For example, a 22050 Hz 16-bit mono sound writes 2205 frames
        // (4410 bytes) a time, and the last piece before the wrap is whatever remains.
        const std::size_t count = std::min(TenthOfASecond(sound), sound.samples.size() - position);
        // A failed write ends the thread. Later requests are still recorded, but nothing more is
        // played.
        if (pa_simple_write(player.stream, sound.samples.data() + position, count, nullptr) < 0) return;
        position += count;
        if (position >= sound.samples.size()) position = 0;
    }
}

}  // namespace

void SoundPlayerDeleter::operator()(SoundPlayer* player) const {
    if (!player) return;
    {
        std::lock_guard lock(player->mutex);
        player->stopping = true;
    }
    player->changed.notify_all();
    // The join comes before pa_simple_free so that the thread's last write cannot reach a freed
    // stream.
    if (player->thread.joinable()) player->thread.join();
    if (player->stream) pa_simple_free(player->stream);
    delete player;
}

SoundPlayerPtr OpenSoundPlayer(std::string& error) {
    // The deleter owns the player from here on. Each early nullptr return below therefore frees
    // it, with no thread to join and no stream to free.
    SoundPlayerPtr player(new SoundPlayer);
    for (int i = 0; i < kEmbeddedSoundCount; ++i) {
        auto sound = ParseWav(kEmbeddedSounds[i].data, kEmbeddedSounds[i].size);
        // Loading stops at the first sound that does not parse, and the count check below then
        // rejects the set.
        if (!sound) break;
        player->sounds.push_back(std::move(*sound));
    }
    if (player->sounds.size() != static_cast<std::size_t>(kSoundCount)) {
        error = "the sounds are not built into this program";
        return nullptr;
    }
    const WavSound& first = player->sounds.front();
    for (const WavSound& s : player->sounds) {
        // One stream serves every sound, so all must share channels, rate and sample size.
        if (s.channels != first.channels || s.sampleRate != first.sampleRate ||
            s.bitsPerSample != first.bitsPerSample) {
            error = "the built-in sounds differ in format";
            return nullptr;
        }
    }
    pa_sample_spec sampleFormat{};
    // ParseWav admits only 8 or 16 bits: WAVE's 8-bit samples are unsigned and its 16-bit ones
    // signed little-endian.
    sampleFormat.format = first.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<std::uint32_t>(first.sampleRate);
    sampleFormat.channels = static_cast<std::uint8_t>(first.channels);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    // The server aims to hold 150 milliseconds of this format. The fields set to -1 leave their
    // sizes to the server.
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(150000, &sampleFormat));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    int code = 0;
    player->stream = pa_simple_new(nullptr, "vermix", PA_STREAM_PLAYBACK, nullptr, "crawlers", &sampleFormat, nullptr,
                                   &buffer, &code);
    if (!player->stream) {
        error = std::string("no sound device (") + pa_strerror(code) + ")";
        return nullptr;
    }
    // The thread starts last, once the stream is open. Its reference to the player stays valid
    // because the deleter joins it before deleting.
    player->thread = std::thread(PlayLoop, std::ref(*player));
    return player;
}

void PlayLooping(SoundPlayer& player, int soundNumber) {
    // Sound numbers count from kFirstSound. A number outside the loaded sounds is ignored and
    // leaves what plays as it is.
    const int index = soundNumber - kFirstSound;
    if (index < 0 || index >= static_cast<int>(player.sounds.size())) return;
    {
        std::lock_guard lock(player.mutex);
        player.wanted = index;
        ++player.requests;
    }
    player.changed.notify_all();
}

}  // namespace vermix::linux_saver
