/*
 * Picks an animation or a sound for a weapon or plane event and plays it. The Choose functions
 * play nothing themselves: they turn a record's fields, a unit letter and, for launches and
 * landings, the light into a choice. The Play and Show functions pass that choice to Carry, which
 * starts an animation, a sound or nothing. PlayAnimation counts its requests in a shared counter,
 * so ResetAnimationRequests has to be called regularly or animations stop after three.
 */
#include "gameui/UnitAnimations.h"

#include <atomic>

#include "gameui/Game2UIRecorder.h"

#include "Arena/GameSettings.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexWeapon.h"
#include "gameui/AnimationWindow.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "gameui/SoundManager.h"
#include "uikit/AnimationFile.h"
#include "uikit/GlobalUILock.h"

namespace {
constexpr std::uint32_t kHitSound = 0x7000C;
constexpr std::uint32_t kGunLaunchSound = 0x70004;
constexpr int kDarkness = 2;

AnimationChoice Anim(std::uint32_t n) { return {AnimationChoice::Animation, n}; }
AnimationChoice Sound(std::uint32_t id) { return {AnimationChoice::Sound, id}; }

// A choice of kind None passes both tests and plays nothing.
void Carry(const AnimationChoice& c)
{
    if (c.kind == AnimationChoice::Animation) PlayAnimation(static_cast<std::uint16_t>(c.value));
    else if (c.kind == AnimationChoice::Sound) PlaySoundResource(c.value);
}

// Built on first use, so it exists however early a caller asks for it.
std::string& Folder()
{
    static std::string folder;
    return folder;
}
}  // namespace

AnimationChoice ChooseWeaponAnimation(const AnnexWeapon& w, char letter)
{
    const std::uint32_t n = w.animationIndex;
    // A weapon with its own index never reaches the choices by type below: index 7 gives 8107 for
    // 'S', and a letter without a case gives nothing.
    if (n != 0) {
        switch (letter) {
        case 'S': return Anim(n + 8100);
        case 'P': return Anim(n + 9100);
        case 'F': return Anim(n + 10100);
        default: return {};
        }
    }
    const std::uint32_t t = w.weaponType;
    const bool guided = t == 2 || t == 4 || t == 8;
    const bool other = t == 32 || t == 4096;
    switch (letter) {
    case 'S':
        if (t == 1) return Anim(2);
        if (t == 16) return Anim(3);
        return guided || other ? Sound(kHitSound) : AnimationChoice{};
    case 'P':
    case 'F':
        // Animation 0 is a real choice here; only kind None means that nothing plays.
        if (t == 1) return Anim(letter == 'P' ? 0 : 1);
        return guided || other || t == 16 ? Sound(kHitSound) : AnimationChoice{};
    case 'U': return t == 1 || guided || t == 16 || other ? Sound(kHitSound) : AnimationChoice{};
    case 'W':
        if (t == 1) return Anim(0);
        return t == 8 ? Sound(kHitSound) : AnimationChoice{};
    default: return {};
    }
}

AnimationChoice ChooseWeaponLaunchAnimation(const AnnexWeapon& w, char letter, int light)
{
    const std::uint32_t n = w.animationIndex;
    if (n != 0) {
        std::uint32_t a = 0;
        switch (letter) {
        case 'S': a = n + 100; break;
        case 'P': a = n + 2100; break;
        case 'U': a = n + 4100; break;
        case 'F': a = n + 6100; break;
        default: return {};
        }
        // Only darkness has its own set, 1000 higher: index 7 for 'P' gives 2107, or 3107 when
        // light is 2. Twilight shares the daylight number.
        return Anim(light == kDarkness ? a + 1000 : a);
    }
    const std::uint32_t t = w.weaponType;
    if ((letter == 'F' || letter == 'U') && t == 1) return Sound(kGunLaunchSound);
    if (letter == 'P' && t == 1) return Anim(4);
    if (letter == 'S') {
        switch (t) {
        case 1: return Anim(5);
        case 4: return Sound(0x70004);
        case 8: return Sound(0x70005);
        case 16: return Sound(0x70006);
        default: break;
        }
    }
    return {};
}

AnimationChoice ChoosePlaneLaunchAnimation(const AnnexPlane& p, char letter, int light)
{
    const std::uint32_t n = p.pictureIndex;
    if (n != 0) {
        // Every letter but 'S' shares the second base. Index 5 gives 11105 for 'S', and 12105 in
        // darkness.
        const std::uint32_t a = n + (letter == 'S' ? 11100 : 13100);
        return Anim(light == kDarkness ? a + 1000 : a);
    }
    // front() needs a non-empty list, and the record it names may not be found; both cases end
    // without a sound.
    if (p.propulsion.empty()) return {};
    const AnnexPropulsion* engine = FindAnnexPropulsion(p.propulsion.front());
    if (!engine) return {};
    switch (engine->primaryKind) {
    case 128: return Sound(0x70002);
    case 1024: return Sound(0x70001);
    case 256:
    case 8192: return Sound(0x70000);
    default: return {};
    }
}

AnimationChoice ChoosePlaneLandAnimation(const AnnexPlane& p, char letter, int light)
{
    const std::uint32_t n = p.pictureIndex;
    // Unlike a launch, a landing has no sound to fall back on when the index is 0.
    if (n == 0) return {};
    const std::uint32_t a = n + (letter == 'S' ? 15100 : 17100);
    return Anim(light == kDarkness ? a + 1000 : a);
}

void PlayWeaponAnimation(const AnnexWeapon& w, char letter)
{
    // Recorded before the choice is made, so a hit that plays nothing is recorded too.
    RecordUICall(UICall::WeaponAnimation, w.id, "hit");
    Carry(ChooseWeaponAnimation(w, letter));
}

void PlayLaunchAnimation(const AnnexWeapon& w, char letter, int light)
{
    RecordUICall(UICall::WeaponAnimation, w.id, "launch");
    Carry(ChooseWeaponLaunchAnimation(w, letter, light));
}

void ShowPlaneLaunchAnimation(const AnnexPlane* p, char letter, int light)
{
    if (!p) {
        ThreadSafe guard(GlobalUILock());
        ReportNonfatalError("ShowPlaneLaunchAnimation:  planeAnnexEntry is NULL");
        return;
    }
    Carry(ChoosePlaneLaunchAnimation(*p, letter, light));
}

void ShowPlaneLandAnimation(const AnnexPlane* p, char letter, int light)
{
    // A null plane is passed over silently here, while the launch reports it.
    if (p) Carry(ChoosePlaneLandAnimation(*p, letter, light));
}

void SetAnimationFolder(const std::string& folder) { Folder() = folder; }

std::string AnimationPath(std::uint16_t n)
{
    const std::string name = ResourceLoader::Load(0xA0000u + n);
    if (name.empty()) return {};
    // The two strings are joined as they are, so the separator has to be part of one of them.
    return (Folder().empty() ? Game().animDir : Folder()) + name;
}

bool AnimationExists(std::uint16_t n)
{
    const std::string path = AnimationPath(n);
    if (path.empty()) return false;
    AnimationFileInfo info;
    std::string error;
    return CheckAnimationFileAt(path, info, error);
}

// Returned by reference, so callers switch animations by assigning to the result.
bool& AnimationsOn()
{
    static bool on = true;
    return on;
}

namespace {
std::atomic<unsigned> g_animationRequests{0};
}  // namespace

void ResetAnimationRequests() { g_animationRequests = 0; }

// The test sees the count before it is raised: 0, 1 and 2 go on, 3 returns. Requests made while
// animations are off count as well.
void PlayAnimation(std::uint16_t n)
{
    // Three a tick at most: a salvo's launches do not queue a wall of windows.
    if (g_animationRequests++ > 2) return;
    if (!AnimationsOn()) return;
    RecordUICall(UICall::Animation, n);
    // The sound plays when the file is missing or refused, and also when the window could not be
    // shown.
    if (AnimationExists(n) && ShowAnimationWindow(n)) return;
    PlaySoundResource(0xB0000u + n);
}
