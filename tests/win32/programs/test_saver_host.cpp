// Runs the full-screen saver from the saver's own units in this process,
// with a fixed seed and a known number of ticks, so that a screenshot can be
// compared pixel for pixel with vermix-render's picture of the same run.
//   test_saver_host SEED TICKS [turbo] [black]
// It ends like the saver, on input.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "host/saver_host.h"
#include "animation/animation_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    if (__argc < 3) return 2;
    InitSaverHost(instance);
    vermix::SaverSettings settings;
    for (int i = 3; i < __argc; ++i) {
        if (std::strcmp(__argv[i], "turbo") == 0) settings.Turbo = true;
        if (std::strcmp(__argv[i], "black") == 0) settings.Desktop = false;
    }
    vermix::FixedClock clock(static_cast<std::uint32_t>(std::strtoul(__argv[1], nullptr, 10)));
    RunSaver(AnimationRun{settings, clock, std::atoll(__argv[2])});
    return 0;
}
