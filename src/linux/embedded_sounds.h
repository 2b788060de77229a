// The three sounds, 701 to 703, built into the program as WAVE files so
// that an installed hack needs no data files. Empty when the build had none.
#pragma once

#include <cstddef>

namespace vermix::linux_saver {

struct EmbeddedSound {
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedSound kEmbeddedSounds[];
extern const int kEmbeddedSoundCount;

}  // namespace vermix::linux_saver
