#pragma once
// Least form of the firing animations the weapons code asks for: each call is recorded (the animation
// window grows them).
#include <cstdint>

#include "gameui/MapMarks.h"

void PlayLaunchAnimation(std::uint16_t weaponId, char typeLetter, int light);
void PlayWeaponAnimation(std::uint16_t weaponId, char typeLetter);
