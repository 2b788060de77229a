// The saver's three options as plain values. Where they are kept (the
// registry on Windows, command-line flags elsewhere) is a front end's affair.
#pragma once

namespace vermix {

struct SaverSettings {
    bool Desktop = true;  // run over a copy of the desktop (false: over black)
    bool Turbo = false;   // four steps per tick (false: Normal, one); the registry calls it "Speed"
    bool Sound = false;   // looping sound effects
};

// The options as the tools take them, from command-line flags rather than
// the registry: a field over a picture is a Desktop run.
constexpr SaverSettings SettingsFromFlags(bool overPicture, bool turbo, bool sound) {
    return SaverSettings{overPicture, turbo, sound};
}

}  // namespace vermix
