// A weapon's attack: the weapon-attack event (9) coming due, the resolution of the hit with its combat
// log, the warheads acting on the target and the weapon leaving the world.
#include "Arena/Components/WeaponAttack.h"

#include "Arena/Components/AttackModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Components/CriticalEvent.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Arena/UserOptions.h"
#include "Event/NewUnitEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "Event/WeaponFireEvents.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/DiagnosticHandlers.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/Network.h"
#include "sensors/Sensor.h"

namespace {

// PostCombatLog chooses between these same two outlets. With both off, ResolveAttack skips
// building the larger pieces of its log and posts nothing.
bool CombatLogging() { return Program().showAttackResolution || UserOptionOn(UserOptionId::AALog); }

// Sends finished text to exactly one outlet. The message window wins when both are on, so an
// engagement is not reported twice.
void PostCombatLog(const std::string& text)
{
    if (text.empty()) return;
    if (Program().showAttackResolution) PostGameMessage(text);
    else if (UserOptionOn(UserOptionId::AALog)) LogAfterAction(text.c_str());
}

constexpr std::uint32_t kHitSound = 0x7000C;

/// The kinds the weapon counts as attacking: a decoy rated against aircraft or missiles homes on emitters.
std::uint32_t EffectiveClass(const Weapon& w)
{
    // Only a decoy is remapped, and one shared bit with 0x200C is enough. The returned 16 is the
    // same value HandleEvent and ResolveAttack treat as emitter homing; other weapons keep their
    // mask unchanged.
    if (w.weaponType == weapon::kDecoy && (w.legalTargets & 0x200Cu)) return 16;
    return w.legalTargets;
}

// Yields 0 when there is no current world, so events and age checks built on it still get a
// defined time.
std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

// Prints a value held in tenths: 45 gives "4.5". The sign is kept apart because integer division
// would lose it for small negatives: -5 / 10 is 0, yet the result must read "-0.5".
std::string Tenths(std::int32_t v)
{
    const char* sign = v < 0 ? "-" : "";
    const std::int32_t a = v < 0 ? -v : v;
    return sign + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// Takes a single bit, not a mask, since the cases compare for equality. ResolveAttack therefore
// walks the reason mask bit by bit, and an unlisted bit adds no text.
const char* EvasionReason(std::uint32_t bit)
{
    switch (bit) {
    case 1: return ">Fast (1000+kt) Target : +1.0\n";
    case 2: return ">Capable Weapon vs Seaskimmer : +1.0\n";
    case 4: return ">Non-Capable Weapon vs Seaskimmer : +4.0\n";
    case 8: return ">VSmall Target : +1.0\n";
    case 16: return ">Stealthy Target : +2.0\n";
    default: return "";
    }
}

}  // namespace

void LogAttackLine(const std::string& text)
{
    if (CombatLogging()) PostCombatLog(text);
}

// Each restricted audience has its own early return, and kAnyone passes both checks. A weapon with
// network id 0 never counts as being in the player's network, even if the current network id were
// also 0.
void TellPlayerAboutWeapon(const Unit& weapon, std::uint32_t textId, bool named, WeaponAudience audience)
{
    const Arena* world = CurrentWorld();
    if (audience == WeaponAudience::kPlayerNetwork &&
        (!world || weapon.networkId == 0 || weapon.networkId != world->CurrentNetworkId()))
        return;
    if (audience == WeaponAudience::kPlayerSide) {
        const Side* side = FindSide(weapon.sideId);
        if (!side || side->playerFlag == 0) return;
    }
    const std::string text = ResourceLoader::Load(textId);
    // An empty program text suppresses the whole message, so the player never sees a bare weapon
    // name.
    if (text.empty()) return;
    PostGameMessage(named ? weapon.name + text + "\n" : text + "\n");
}

// ---- the event ----

bool WeaponAttackEvent::HandleEvent()
{
    // The event holds only ids, so both units are looked up again when it comes due. The cast
    // yields null for a missing unit as well as for one that is not a weapon. A weapon already
    // marked removed is left alone, which stops a second attack event from resolving it again.
    auto* weapon = dynamic_cast<Weapon*>(FindUnit(weaponUnitId));
    if (!weapon || weapon->IsRemoved()) return false;
    Unit* target = FindUnit(targetId);
    // A weapon that has not acquired can go on against its target only over a network link and in
    // the right medium: missile-like weapons not below altitude 0, others not above it. Altitude
    // exactly 0 suits both. Failing that, it is resolved with a null target, which leaves an area
    // attack or a miss.
    if (weapon->acquired == 0) {
        const bool above = target && target->altitude.Get() > 0.0;
        const bool below = target && target->altitude.Get() < 0.0;
        if (!target || weapon->networkLinkUnitId == 0 || (above && !weapon->IsMissileLike()) ||
            (below && weapon->IsMissileLike())) {
            ResolveAttack(nullptr, *weapon);
            return false;
        }
    }
    // Reached without a target only by a weapon that had acquired one, because the block above has
    // already dealt with the rest. It is removed with no attack resolved.
    if (!target) {
        RemoveWeaponAfterAttack(*weapon);
        return false;
    }
    RangeBearing rb;
    const std::int64_t range = NavMath::FlatRangeBearing(rb, target->location, weapon->location);
    // The allowed distance grows with speed: at speed 100, a range of 1600 still passes and 1601
    // does not. Returning here leaves the weapon in the world, neither resolved nor removed.
    if (range > 16 * static_cast<std::int64_t>(weapon->speed.Get())) return false;
    // A climb rate of 0 sets no altitude gate (the weapon would never be resolved).
    const double rate = weapon->climbRate.Get();
    // A target below the weapon is allowed twice the height difference. With a climb rate of 10,
    // the gate is 150 for a target above or level and 300 for one below.
    const double climb = target->altitude.Get() < weapon->altitude.Get() ? 2 * rate : rate;
    if (rate > 0 && std::fabs(target->altitude.Get() - weapon->altitude.Get()) > 15 * climb) return false;
    const std::uint32_t category = Weapon::TargetCategoryOf(*target);
    if (category & weapon->legalTargets) {
        ResolveAttack(target, *weapon);
    } else if (weapon->legalTargets == 16) {
        if (category & 0x7E1) {
            if (weapon->surfaceHitNear != 0) ResolveAttack(target, *weapon);
            else RemoveWeaponAfterAttack(*weapon);
        } else if (category & 0xC) {
            if (weapon->airToAirNear != 0) ResolveAttack(target, *weapon);
            else RemoveWeaponAfterAttack(*weapon);
        }
    } else {
        RemoveWeaponAfterAttack(*weapon);
    }
    return false;
}

// ---- resolution ----

namespace {

/// The weapon's attack model decides when it has one and the target answers as IUnitInfo2; false (the
/// built-in roll decides) without a model or when the model fails.
bool ResolveExternally(Unit& target, Weapon& weapon, bool surprised, std::uint32_t& effectiveness, std::ostringstream& log)
{
    IAttackModel* model = weapon.AttackModel();
    if (!model) return false;
    IUnitInfo2* info = nullptr;
    // A negative result or a null interface means the target cannot be described to the model, and
    // the caller then uses the built-in roll.
    if (target.QueryInterface(IID_IUnitInfo2, reinterpret_cast<void**>(&info)) < 0 || !info) return false;
    // The target knows of the attack unless surprised, for as long as the model decides.
    if (!surprised) target.flags2.SetBits(0x10000000);
    std::uint32_t value = 0;
    // The model receives the address of the interface pointer and may change it, so the pointer is
    // tested again before Release. The flag is cleared before the result is examined, so a failing
    // model does not leave it set.
    const plat::HRESULT hr = model->Resolve(&info, &value);
    if (!surprised) target.flags2.ClearBits(~0x10000000u);
    if (info) info->Release();
    if (hr < 0) {
        log << "External attack resolution model failed.  Using internal model.\n";
        return false;
    }
    // Written only on success, so a failed model leaves the caller's effectiveness at 0. The value
    // doubles as the verdict: 0 is a miss, anything above it a hit.
    effectiveness = value;
    log << "External Attack Resolution: ";
    if (value > 0) log << "Hit, warhead effectiveness " << value << "\n";
    else log << "Miss\n";
    return true;
}

}  // namespace


// Decides the outcome but applies no damage. The steps run as gates: target still valid, altitude
// limits, guidance by the shooter, point defense, then the external model or the built-in roll. A
// gate that fails sets `ended` and skips the rest. Whatever happens, the weapon is marked removed
// and one WeaponDetonationEvent is raised, whose handler applies the warheads and queues the
// weapon's deletion.
void ResolveAttack(Unit* target, Weapon& weapon)
{
    const bool logging = CombatLogging();
    std::ostringstream log;
    if (logging) {
        if (Program().showAttackResolution) log << "*** Attack Resolution ***\n";
        log << "Weapon " << weapon.GetDataBlockLabel() << " " << weapon.name << " attacking ";
        if (target) log << target->GetDataBlockLabel() << " " << target->GetName() << "\n";
        else log << "a point or area.\n";
    }
    auto* detonation = new WeaponDetonationEvent;
    detonation->FillFrom(weapon);
    // Starts as no effect and is raised only by a hit or an area attack. A miss or an ended attack
    // still sends the event, because its handler is what queues the weapon for deletion.
    detonation->mode = WeaponDetonationEvent::kNoEffect;

    // Without flag 0x40000000 even a given target is not attacked directly, and the else branch at
    // the end treats the attack as an area attack or a miss.
    const bool direct = target && (weapon.weaponFlags & 0x40000000u);
    std::uint32_t effectiveness = 0;
    bool resolved = false;  // a hit or a miss was rolled
    bool ended = false;     // the attack stopped before any roll
    if (direct) {
        // The type letter is tested before the static_cast, which would be invalid for a unit that
        // is not a weapon.
        if (target->IsRemoved() && target->TypeLetter() == 'W' && static_cast<Weapon*>(target)->IsMissileLike()) {
            weapon.CountFate(weapon::fate::kNoTarget);
            log << "*Target already shot down!\n";
            ended = true;
        }
        const AnnexWeapon* rec = weapon.ClassRecord();
        // Limits are stored in tens of metres, so 3 means 30. Equal limits, such as 0 and 0, fail
        // this test and mean that no altitude restriction applies.
        if (!ended && rec && rec->maxTargetAltitude_10m * 10 > rec->minTargetAltitude_10m * 10) {
            double alt = target->altitude.Get();
            // Limits that count from the launch: the aim altitude set when the weapon was fired.
            if (Unit::HasRelativeTargetAltitudes(*rec)) alt -= weapon.targetAltitude.Get();
            if (alt < rec->minTargetAltitude_10m * 10 || alt > rec->maxTargetAltitude_10m * 10) {
                log << "  Ineffective, target outside weapon altitude limits\n";
                ended = true;
            }
        }
        bool radarGuided = false;
        if (!ended && (weapon.weaponFlags & 0x2001u)) {
            // A guided weapon needs its shooter to direct it onto the target at the end.
            Unit* shooter = FindUnit(weapon.shooterId);
            if (!shooter) {
                weapon.CountFate(weapon::fate::kNoDirectingUnit);
                log << "Directing unit lost.\n";
                ended = true;
            } else if (!FindUnit(target->GetId())) {
                weapon.CountFate(weapon::fate::kNoTarget);
                ended = true;
            } else {
                DetectionAttempt attempt(*shooter, *target, true);
                const DirectorAllocationTimer timer(target->GetId(), Now(), Now());
                // When the weapon carries an aircraft entry id, the shooter's sensor counts as
                // director only while that entry is still in the shooter's aircraft list. An id of
                // 0 skips this condition.
                PlaneRecList* entries = weapon.aircraftEntryId.Get() != 0 ? AircraftListOf(*shooter) : nullptr;
                const bool entryHeld = weapon.aircraftEntryId.Get() == 0 || (entries && entries->Find(weapon.aircraftEntryId.Get()));
                Sensor* director = weapon.directorSensorId.Get() != 0 && entryHeld ? shooter->sensors.Find(weapon.directorSensorId.Get()) : nullptr;
                if (!director) {
                    weapon.CountFate(weapon::fate::kNoDirector);
                    log << "No director for the guided weapon.\n";
                    ended = true;
                } else {
                    // Remembered for the countermeasure step, where a weapon guided by a type 1
                    // sensor gets no credit for its own type 3 seekers.
                    radarGuided = director->typeCode == 1;
                    if (!director->AllocateDirector(attempt, true, timer, 1)) {
                        weapon.CountFate(weapon::fate::kFailedIllumination);
                        log << "Director could not guide the weapon onto the target.\n";
                        ended = true;
                    }
                }
            }
        }
        bool surprised = false;
        std::int32_t pK = 0;
        if (!ended) {
            if (target->TypeLetter() == 'P') {
                // Ratings and evasion share one scale on which 10 points of pK equal 1.0 of ATA. A
                // near rating of 50 against an evasion of 25 (logged as 2.5) gives 50 + 30 - 25 =
                // 55.
                pK = weapon.airToAirNear.Get() + 30;
                detonation->flags = detonation->flags | WeaponDetonationEvent::kFlagAware;
                // The plane counts as aware by default and loses that only if its network exists
                // and holds no contact on the weapon. A plane in no network stays aware. Surprise
                // feeds the evasion value, the external model's flag and the countermeasure
                // halving, and the event carries the same result in kFlagAware.
                if (Network* net = target->networkId != 0 ? FindNetwork(target->networkId) : nullptr; net && !net->FindContact(weapon.GetId())) {
                    detonation->flags = detonation->flags & ~WeaponDetonationEvent::kFlagAware;
                    surprised = true;
                    log << "Incoming Missile wasn't detected.  Plane lost DATA evasion bonus.\n";
                }
                std::uint32_t reasons = 0;
                const std::int32_t evasion = target->GetEvasion(weapon.weaponFlags, surprised, reasons);
                pK -= evasion;
                if (logging) {
                    std::string text = "Plane has defensive ATA of " + Tenths(evasion) + "\n";
                    for (std::uint32_t bit = 1; bit <= 16; bit <<= 1)
                        if (reasons & bit) text += EvasionReason(bit);
                    // Caps the evasion text at 131 characters, so the last reason may be cut short
                    // when several apply.
                    if (text.size() > 131) text.resize(131);
                    log << text;
                }
            } else if (target->TypeLetter() == 'W' && static_cast<Weapon*>(target)->weaponType == weapon::kTorpedo) {
                pK = weapon.surfaceHitNear.Get();
                log << "Attacking Torpedo with base pK: " << pK << "%\n";
                if (static_cast<Weapon*>(target)->weaponFlags & 0xC0000u) {
                    // Kept as the rule reads: the larger of the two is added to itself.
                    const std::int32_t add = std::max(pK, 10);
                    pK += add;
                    log << "Target is straight-running or wake-following: +" << add << "% ";
                }
            } else if (target->TypeLetter() == 'W') {
                std::uint32_t reasons = 0;
                const std::int32_t evasion = target->GetEvasion(weapon.weaponFlags, false, reasons);
                pK = weapon.airToAirNear.Get() + 30 - evasion;
                log << "Missile has defensive ATA of " << Tenths(evasion) << "\n";
            } else {
                // Targets other than planes and weapons get no evasion term; the near surface
                // rating is used as it stands.
                pK = weapon.surfaceHitNear.Get();
            }

            std::uint32_t ecm = 0, acoustic = 0, ircm = 0;
            // Runs before either way of deciding the hit, so a weapon shot down is never rolled
            // for. It also fills the three countermeasure strengths that the built-in roll
            // subtracts; the external model is not given them.
            if (target->PointDefense(weapon, ecm, acoustic, ircm) != 0) {
                weapon.CountFate(weapon::fate::kShotDown);
                log << "Weapon shot down by point defense.\n";
                ended = true;
            } else if (ResolveExternally(*target, weapon, surprised, effectiveness, log)) {
                resolved = true;
            } else {
                if (ecm != 0 || acoustic != 0 || ircm != 0) {
                    std::uint32_t counter = 0;
                    if (weapon.weaponType == weapon::kTorpedo) {
                        counter = acoustic;
                    } else {
                        bool radar = false, infrared = false;
                        for (Sensor* s = weapon.sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
                            if (s->typeCode == 1) radar = true;
                            if (s->typeCode == 3 && !radarGuided) infrared = true;
                        }
                        counter = std::min(radar ? ecm : 100u, infrared ? ircm : 100u);
                        if (!radar && !infrared) counter = 0;
                    }
                    if (surprised) {
                        // Integer division rounds down: 25 becomes 12.
                        counter /= 2;
                        log << "Countermeasure effectiveness halved due to suprise\n";
                    }
                    pK -= static_cast<std::int32_t>(counter);
                }
                // The chance never falls below 5: a pK of 12 less a counter of 20 is -8 and
                // becomes 5. There is no upper cap, so evasion and countermeasures take from the
                // full sum first.
                pK = std::max(pK, 5);
                const std::uint16_t roll = RandomRoll(100);
                if (logging) log << "pK " << pK << "%, roll " << roll << "\n";
                effectiveness = roll < pK ? 100 : 0;
                resolved = true;
            }
        }
    } else {
        // Nothing is rolled on this path, so `resolved` stays false and the hit and miss handling
        // below is skipped. The fate is therefore counted here.
        if (weapon.weaponFlags & 0x80000000u) {
            weapon.CountFate(weapon::fate::kHit);
            detonation->mode = WeaponDetonationEvent::kArea;
            log << "Executing area attack.\n";
        } else {
            log << "Miss: Weapon has not acquired the target and is not capable of an area attack.\n";
        }
    }

    if (resolved && effectiveness > 0) {
        weapon.CountFate(weapon::fate::kHit);
        detonation->mode = WeaponDetonationEvent::kHit;
        // Moves the burst from the weapon's position, set by FillFrom, to the target's. The
        // detonation handler places the weapon there, so area warheads go off at the target.
        detonation->position.location = target->location;
        detonation->position.altitude = target->altitude.Get();
        // An external model may return more than 100. The clamp comes before the narrowing cast,
        // since 300 cast to eight bits would become 44.
        detonation->effectiveness = static_cast<std::uint8_t>(std::min<std::uint32_t>(effectiveness, 100));
        log << "Hit, warhead effectiveness " << effectiveness << "%\n";
        // Weapons shot at are left out of the neutral and friendly-fire records, as are units of
        // the firing side itself.
        if (target->TypeLetter() != 'W') {
            Side* own = FindSide(weapon.sideId);
            if (!own) {
                ReportError("Weapon hit without a side: no victory record kept");
            } else {
                const std::uint8_t posture = own->GetPosture(target->sideId);
                if (target->sideId != weapon.sideId && posture == static_cast<std::uint8_t>(Posture::Neutral)) {
                    // The flag: the victim's side already counts the firing side as hostile.
                    Side* victimSide = FindSide(target->sideId);
                    // A victim whose side cannot be found is recorded as not hostile.
                    const bool hostile = victimSide && victimSide->GetPosture(weapon.sideId) == static_cast<std::uint8_t>(Posture::Hostile);
                    RecordNeutralAttack(weapon.sideId, target->GetId(), weapon.shooterId, weapon.databaseId, hostile ? 1 : 0);
                } else if (target->sideId != weapon.sideId && posture == static_cast<std::uint8_t>(Posture::Friendly)) {
                    RecordFriendlyFire(weapon.sideId, target->GetId(), weapon.shooterId);
                }
            }
        }
        if (!target->IsRemoved()) {
            MarkUnitOnMaps(target->GetId());
            const AnnexWeapon* rec = weapon.ClassRecord();
            if (Game().weaponHitAnimations && rec) PlayWeaponAnimation(*rec, target->TypeLetter());
            else PlaySoundResource(kHitSound);
        }
        if (EffectiveClass(weapon) == 16) {
            // An anti-radiation hit strikes the emitter it homed on.
            auto* strike = new CriticalEvent(target->GetId(), 5);
            strike->first = weapon.directorSensorId.Get();
            strike->SetTime(Now());
            sensing::RaiseEvent(strike);
        }
    } else if (resolved) {
        weapon.CountFate(weapon::fate::kMissed);
        log << "Miss\n";
    }

    // Set before the event is raised, so an attack event still pending for this weapon finds it
    // removed and does nothing.
    weapon.SetFlags(Unit::kFlagRemoved);
    detonation->SetTime(Now());
    sensing::RaiseEvent(detonation);  // a client hands it to the server
    if (logging) PostCombatLog(log.str());
}

// ---- warheads ----

void ApplyWarheads(Weapon& weapon, Unit* target, std::uint32_t effectiveness)
{
    if (!target) {
        DetonateWithoutTarget(weapon);
        return;
    }
    effectiveness = std::min<std::uint32_t>(effectiveness, 100);
    constexpr float kTwoPi = 6.2831855f;
    // Course is held in 1/245760 of a degree. Half a turn is added so that the angle points back
    // along the weapon's path. A course of 90 degrees (22118400) gives 270 degrees, about 4.71
    // radians; fmod and the correction after it keep the result from 0 up to a full turn.
    float direction = static_cast<float>(weapon.GetCourse()) * 0.017453292f / 245760.0f + 3.1415927f;
    direction = std::fmod(direction, kTwoPi);
    if (direction < 0) direction += kTwoPi;
    bool destroyed = false;
    for (Warhead* w = weapon.warheads.First(); w; w = w->Next()) {
        const std::uint32_t kind = w->kind & ~0x800u;
        if (IsAreaWarhead(w->kind)) {
            ApplyAreaEffect(*w, weapon, weapon.location);
            continue;
        }
        // Kinds below 4 that are not area warheads do no damage to a target. That includes kind 2,
        // whose payload is released only by DetonateWithoutTarget.
        if (kind < 4) continue;
        // The product is formed in 64 bits so a large capacity cannot overflow, then capped at the
        // largest signed 32-bit value. A capacity of 250 at 50 percent gives 125.
        const auto amount = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{w->capacity.Get()} * effectiveness / 100, 0x7fffffffu));
        // A count of 0 is treated as one warhead here, unlike in ReleaseCarriedWeapons, where 0
        // releases nothing.
        for (std::uint16_t n = 0; n < std::max<std::uint16_t>(1, w->number.Get()); ++n) {
            // Only the group branch can set `destroyed`, so the track update below concerns groups
            // alone.
            if (target->GroupType() != 0) destroyed |= target->TakeGroupDamage(amount, w->kind, weapon.legalTargets);
            else target->TakeDirectedDamage(amount, w->kind, direction);
        }
    }
    if (!destroyed) return;
    // The shooter's side sees the kill on a fresh track of it.
    Unit* shooter = FindUnit(weapon.shooterId);
    Network* net = shooter ? FindNetwork(shooter->networkId) : nullptr;
    Contact* c = net ? net->FindContact(target->GetId()) : nullptr;
    // The inner minimum keeps the unsigned subtraction from wrapping when the last detection is
    // stamped later than now; the age is then 0. An age of 30 still counts as fresh, 31 does not.
    if (c && Now() - std::min(Now(), c->lastDetectionTime.Get()) <= 30 &&
        ((c->category.Get() & 0x200Cu) || (c->detectionFlags.Get() & 0x1Cu)))
        c->SetBDA(100);
}

void DetonateWithoutTarget(Weapon& weapon)
{
    for (Warhead* w = weapon.warheads.First(); w; w = w->Next()) {
        // Bit 0x800 is masked off before the comparison, so a carrier warhead is recognised with
        // or without it. Directed warheads match neither branch and have no effect without a
        // target.
        if ((w->kind & ~0x800u) == 2) ReleaseCarriedWeapons(*w, weapon.sideId, weapon);
        else if (IsAreaWarhead(w->kind)) ApplyAreaEffect(*w, weapon, weapon.location);
    }
}

void ReleaseCarriedWeapons(const Warhead& warhead, std::uint16_t sideId, const Weapon& carrier)
{
    // For a carrier warhead, capacity is not an amount of damage but the database id of the weapon
    // it carries. An unknown id releases nothing.
    const AnnexWeapon* carried = FindAnnexWeapon(warhead.capacity);
    if (!carried) return;
    for (std::uint16_t n = 0; n < warhead.number.Get(); ++n) {
        // The path points are created inside the loop, so each released weapon has its own pair
        // and none shares a path with another.
        auto* first = new PathPoint();
        first->SetLocation(carrier.location);
        first->altitude = carrier.altitude.Get();
        LatLonPoint ahead;
        NavMath::FlatPointAtRangeBearing(20, ahead, carrier.location, static_cast<std::int32_t>(carrier.GetCourse()));
        auto* second = new PathPoint();
        second->SetLocation(ahead);
        second->altitude = carrier.altitude.Get();
        LinkedList<PathPoint>::AppendChain(second, first);  // the release point, then the point ahead
        // The new weapon takes over the carrier's shooter and target ids, so later lookups by
        // shooter lead back to the unit that fired the carrier.
        auto* e = new NewUnitEvent(carried->name, 'W', static_cast<std::uint8_t>(sideId), warhead.capacity.Get(), 0, first,
                                   carrier.shooterId, carrier.targetId, 0, 0);
        e->SetTime(Now());
        ScheduleEvent(e);
    }
}

void RemoveWeaponAfterAttack(Weapon& weapon)
{
    // Goes through the networks of every side, not just the weapon's own, so no contact is left
    // for a weapon about to be deleted. Without a current world only this step is skipped.
    if (Arena* world = CurrentWorld())
        for (Network* n = world->Networks().First(); n; n = IDListOf<Network>::Next(n))
            if (n->FindContact(weapon.GetId())) n->Contacts().Erase(n->FindContact(weapon.GetId()));
    weapon.DropTarget();
    weapon.CountFate(weapon::fate::kNoTarget);
    weapon.ScheduleDeletion(0);
}

// ---- the detonation ----

void WeaponDetonationEvent::FillFrom(const Weapon& w)
{
    shooterId = w.shooterId.Get();
    targetId = w.targetId.Get();
    weaponUnitId = w.GetId();
    weaponDatabaseId = w.databaseId.Get();
    position.location = w.location;
    position.altitude = w.altitude.Get();
    heading = w.GetCourse();
    speed = w.speed.Get();
}

bool WeaponDetonationEvent::HandleEvent()
{
    auto* weapon = dynamic_cast<Weapon*>(FindUnit(weaponUnitId));
    std::unique_ptr<Weapon> temporary;
    if (!weapon) {
        // Rebuilt from its class: id 0, in no world, so nothing can find it.
        if (!FindAnnexWeapon(weaponDatabaseId)) return false;
        temporary = std::make_unique<Weapon>(weaponDatabaseId.Get(), 0);
        weapon = temporary.get();
        if (FindUnit(shooterId)) weapon->shooterId = shooterId.Get();
        weapon->course = heading.Get();
    }
    // Must precede the warheads, because area effects and released weapons start from the weapon's
    // own location and altitude.
    weapon->SetLocation(position.location);
    weapon->SetAltitude(position.altitude);
    if (mode == kHit) {
        Unit* target = FindUnit(targetId);
        // The awareness found by ResolveAttack is set on the target only while the damage is
        // applied and is cleared straight afterwards.
        if (target && (flags & kFlagAware)) target->flags2.SetBits(0x10000000);
        // Marks the warheads before ApplyWarheads runs, since that hands each warhead's kind on to
        // the damage calls. Only kinds with a bit in 0xFF0000 are marked.
        if (!(flags & kFlagNoDirectHit))
            for (Warhead* w = weapon->warheads.First(); w; w = w->Next())
                if (w->kind & 0xFF0000u) w->kind |= 0x1000000u;
        ApplyWarheads(*weapon, target, effectiveness);
        if (target) target->flags2.ClearBits(~0x10000000u);
    } else if (mode == kArea) {
        DetonateWithoutTarget(*weapon);
    }
    // Runs for no-effect events too, which is how a weapon that missed leaves the world. A rebuilt
    // weapon is not scheduled, because the unique_ptr destroys it on return.
    if (!temporary) weapon->ScheduleDeletion(0);
    return false;
}
