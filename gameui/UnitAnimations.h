#pragma once
// Which animation or sound fits a weapon firing or hitting, or an aircraft launching or landing, by the
// units' type letters ('F' facility, 'P' plane, 'S' ship, 'U' submarine, 'W' weapon) and the light
// (1 daylight, 2 darkness, 4 twilight). Animation n is the file named by text 0xA0000 + n in the
// animation folder, with sound 0xB0000 + n.
#include <cstdint>
#include <string>

#include "gameui/Game2UI.h"

class AnnexPlane;
class AnnexWeapon;

struct AnimationChoice {
    enum Kind : std::uint8_t { None, Animation, Sound };
    Kind kind = None;
    std::uint32_t value = 0;  ///< the animation number or the sound id
    bool operator==(const AnimationChoice&) const = default;
};

/// A weapon's hit, by the hit unit's letter (0x7000C is the hit sound).
AnimationChoice ChooseWeaponAnimation(const AnnexWeapon& w, char letter);
/// A weapon leaving its launcher or gun, by the firing unit's letter and the light there (the launch
/// sounds 0x70004 to 0x70006).
AnimationChoice ChooseWeaponLaunchAnimation(const AnnexWeapon& w, char letter, int light);
/// The plane's first propulsion record decides the sound of a plane without a picture index.
AnimationChoice ChoosePlaneLaunchAnimation(const AnnexPlane& p, char letter, int light);
AnimationChoice ChoosePlaneLandAnimation(const AnnexPlane& p, char letter, int light);

/// The folder of the animation files (the "AnimDir" setting unless set here; tests).
void SetAnimationFolder(const std::string& folder);
/// The animation file of n: the folder + text 0xA0000 + n; empty when the text is missing.
std::string AnimationPath(std::uint16_t n);
/// True when n names a file the library's animation reader accepts.
bool AnimationExists(std::uint16_t n);
/// Whether animations are shown (the display setting); off: only their sounds play.
bool& AnimationsOn();
/// Plays animation n in the animation window when the file exists, otherwise only its sound; nothing
/// while animations are off, and nothing after the third request since the world's last tick.
void PlayAnimation(std::uint16_t n);
/// The world's tick allows three more animations.
void ResetAnimationRequests();
