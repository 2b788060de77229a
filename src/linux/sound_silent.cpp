// The sound player of a vermix built without PulseAudio: there is none to
// open, so -sound runs silently after saying why once.
#include "sound.h"

namespace vermix::linux_saver {

struct SoundPlayer {};

void SoundPlayerDeleter::operator()(SoundPlayer* player) const { delete player; }

SoundPlayerPtr OpenSoundPlayer(std::string& error) {
    error = "sound is not built into this program (built without PulseAudio)";
    return nullptr;
}

void PlayLooping(SoundPlayer&, int) {}

}  // namespace vermix::linux_saver
