#pragma once
// Least form of the firing animations and map marks the weapons code asks for: each call is counted
// (the map and animation windows grow them).
#include <cstdint>

#include "gameui/MapMarks.h"

void PlayLaunchAnimation(std::uint16_t weaponId, char typeLetter, int light);
void PlayWeaponAnimation(std::uint16_t weaponId, char typeLetter);

struct AnimationCounts {
    unsigned marks = 0, launches = 0, hits = 0;
};
AnimationCounts& GameAnimationCounts();
