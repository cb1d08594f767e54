#include "gameui/GameAnimations.h"

AnimationCounts& GameAnimationCounts()
{
    static AnimationCounts counts;
    return counts;
}

void PlayLaunchAnimation(std::uint16_t, char, int) { ++GameAnimationCounts().launches; }
void PlayWeaponAnimation(std::uint16_t, char) { ++GameAnimationCounts().hits; }
