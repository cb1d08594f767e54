/*
 * Records each launch and hit animation request with its weapon id; nothing is drawn here.
 */
#include "gameui/Game2UI.h"

#include "gameui/Game2UIRecorder.h"

void PlayLaunchAnimation(std::uint16_t weaponId, char, int) { RecordUICall(UICall::WeaponAnimation, weaponId, "launch"); }
void PlayWeaponAnimation(std::uint16_t weaponId, char) { RecordUICall(UICall::WeaponAnimation, weaponId, "hit"); }
