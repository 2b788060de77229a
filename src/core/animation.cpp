#include "animation.h"

#include <algorithm>

#include "step.h"

namespace vermix {

namespace {
constexpr int kTurboSteps = 4;
// On average one sound change every this many ticks.
constexpr std::uint32_t kSoundChangeChance = 10;

int PickSound(RandomSource& random) { return kFirstSound + static_cast<int>(Random(random, kSoundCount)); }
}  // namespace

int StartAnimation(Animation& animation, std::int32_t fieldWidth, std::int32_t fieldHeight,
                   const SaverSettings& settings, Clock& clock) {
    animation.settings = settings;
    animation.FieldWidth = std::max<std::int32_t>(fieldWidth, 0);
    animation.FieldHeight = std::max<std::int32_t>(fieldHeight, 0);
    Seed(animation.random, clock);
    InitColony(animation, clock);
    return animation.settings.Sound ? PickSound(animation.random) : 0;
}

int TickAnimation(Animation& animation, PixelSurface& surface) {
    // A tick that arrives after the window let go of the texture does nothing.
    if (IsAnimationReleased(animation)) return 0;
    const int steps = animation.settings.Turbo ? kTurboSteps : 1;
    for (int i = 0; i < steps; ++i) StepColony(animation, surface);
    if (!animation.settings.Sound) return 0;
    if (Random(animation.random, kSoundChangeChance) != 0) return 0;
    return PickSound(animation.random);
}

void ReleaseAnimation(Animation& animation) {
    animation.Texture.reset();
    animation.TrackIndex = {};
}

}  // namespace vermix
