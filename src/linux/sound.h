// The three looping sounds, played through PulseAudio's simple API on a
// thread of its own so that the tick that asks for a sound returns at once.
// PulseAudio because every desktop that runs XScreenSaver has it or a
// compatible server (PipeWire answers the same protocol), its simple API is
// a blocking write loop with no main loop to drive, and Debian keeps it well.
// Built without PulseAudio, the player is one that never opens
// (sound_silent.cpp), and -sound runs silently.
#pragma once

#include <memory>
#include <string>

namespace vermix::linux_saver {

struct SoundPlayer;
struct SoundPlayerDeleter {
    void operator()(SoundPlayer* player) const;
};
using SoundPlayerPtr = std::unique_ptr<SoundPlayer, SoundPlayerDeleter>;

// Connects to the sound server. Null, with the reason in `error`, when there
// is no server or the sounds are not built in.
SoundPlayerPtr OpenSoundPlayer(std::string& error);

// Starts sound `soundNumber` (701 to 703) from its beginning, looping until
// the next call; what was playing stops at once. Returns without waiting.
void PlayLooping(SoundPlayer& player, int soundNumber);

}  // namespace vermix::linux_saver
