// Weapon: the flight step of one movement phase (steering to an intercept point or along the path,
// the seeker's acquisition, terrain and altitude, fuel) and the ways a weapon ends itself.
#include <algorithm>
#include <cmath>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Components/SeekerCull.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Intercept.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEventManager.h"
#include "Event/SetTargetEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "Map/MapTerrain.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Sensor.h"

namespace {

constexpr std::int32_t kFullTurn = 88473600;
constexpr std::int32_t kQuarterTurn = 22118400;

/// Whether a unit moves on its own: an aircraft without a path stands still for an intercept.
std::int32_t InterceptSpeed(Unit& u)
{
    if (u.TypeLetter() == 'P' && u.path.Count() == 0) return 0;
    return u.speed.Get();
}

}  // namespace

bool Weapon::IsMissileLike() const
{
    using namespace weapon;
    switch (weaponType) {
    case kTorpedo: case kDepthCharge: case kMine: case kSonobuoy: case kAswContact: return false;
    default: return true;
    }
}

std::uint32_t Weapon::TargetCategoryOf(Unit& u)
{
    if (u.TypeLetter() == 'W') return static_cast<std::uint32_t>(u.GetTargetType());
    return u.GetCategory();
}

void Weapon::SetOrderedAltitude(double x)
{
    double low = performanceLow.Get(), high = performanceHigh.Get();
    // Buoys and mines have no envelope (low above high): they keep what they are given.
    const bool envelope = low <= high;
    if (weaponType == weapon::kMissile) {
        // A missile keeps clear of the surface: a sea-skimmer 11 m up, others above the waves or the land.
        double floor = 11.0;
        if (cruiseAltitude.Get() >= 31.0) {
            GetAltitudeAGL();  // the terrain under the weapon now
            floor = overLand != 0 ? 101.0 : 31.0;
        }
        if (!envelope) {
            x = std::max(x, floor);
        } else {
            low = std::max(low, floor);
            x = std::min(std::max(x, low), high);
        }
        orderedAltitude = x;
        return;
    }
    if (weaponType == weapon::kTorpedo) {
        // A torpedo runs at least 5 m down.
        if (x > -5.0) {
            x = -5.0;
            high = -5.0;
        }
        if (envelope) x = std::min(std::max(x, low), high);
        orderedAltitude = x;
        return;
    }
    if (envelope) x = std::clamp(x, low, high);
    orderedAltitude = x;
}

void Weapon::CountFate(std::uint8_t fate)
{
    if (Side* side = FindSide(sideId)) side->CountWeaponResult(databaseId, fate);
}

void Weapon::DropTarget()
{
    if (targetId != 0)
        if (Unit* shooter = FindUnit(shooterId)) shooter->RemoveActualAttack(*this);
    targetId = 0;
    acquired = 0;
    candidateTargetId = 0;
    candidateSize = 0;
}

void Weapon::AcquireTarget(std::uint16_t id)
{
    Unit* target = FindUnit(id);
    if (target) {
        std::string line = std::string(GetDataBlockLabel()) + " " + name + " has acquired ";
        line += (targetId == 0 || targetId == id) ? "its target: " : "a new target: ";
        line += std::string(target->GetDataBlockLabel()) + " " + target->GetName() + "\n";
        LogAfterAction(line.c_str());
    }
    const bool fresh = targetId != id;
    if (fresh) DropTarget();
    acquired = 1;
    targetId = id;
    // The shooter counts the weapon once per target.
    if (Unit* shooter = fresh ? FindUnit(shooterId) : nullptr) shooter->AddActualAttack(*this);
}

void Weapon::EndFlight(std::uint8_t fate)
{
    CountFate(fate);
    DropTarget();
    LogAttackLine(std::string(GetDataBlockLabel()) + " " + name + " has self destructed.\n");
    ScheduleDeletion(0);
}

bool Weapon::SteerToIntercept(Unit& target)
{
    const std::int32_t targetSpeed = InterceptSpeed(target);
    const std::int32_t targetCourse = static_cast<std::int32_t>(target.GetCourse());
    std::int32_t course = 0, time_s = 0;
    LatLonPoint meet;
    std::int32_t top = 0;
    for (int setting : {3, 2, 1, 0})
        if ((top = GetMaxSpeedAtAltitude(setting, altitude, true)) != 0) break;
    bool solved = false;
    if (top > speed.Get()) {
        solved = Intercept(top, target.location, targetCourse, targetSpeed, location, course, time_s, meet);
        if (solved) SetSpeed(static_cast<std::uint16_t>(top), altitude, false);
    }
    if (!solved) solved = Intercept(speed.Get(), target.location, targetCourse, targetSpeed, location, course, time_s, meet);
    if (!solved) return false;
    targetAltitude = target.altitude.Get();
    auto* point = new PathPoint();
    point->SetLocation(meet);
    point->altitude = orderedAltitude.Get();
    auto* attack = new WeaponAttackEvent(*this);
    point->AddEvent(attack);
    path.RemoveAll();
    path.Append(point);
    PathsChanged() = true;
    timeToGo = static_cast<std::uint32_t>(std::max(0, time_s));
    return true;
}

void Weapon::SwitchSeekerOn()
{
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->SetState(sensor::kActive);
    SetFlags(kFlagSenses);
}

void Weapon::RunSeeker()
{
    if (acquired != 0 || !(flags & kFlagSenses) || IsRemoved()) return;
    if (Unit* target = targetId != 0 ? FindUnit(targetId) : nullptr; target && !target->IsRemoved())
        EngageCandidate(*target);
    else
        EngageCandidates();
    // A candidate left over, else the strongest contact (the target's own while it has one), is taken.
    if (IsRemoved() || acquired != 0) return;
    if ((candidateTargetId != 0 || TakeBestContact()) && !FindUnitEvent(Code(EventType::SetTarget)))
        ScheduleEvent(new SetTargetEvent(GetId()));
}

void Weapon::EngageCandidates()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    const std::int64_t cull = SeekerCullLatitude(*this);
    for (Unit* u = world->Units().First(); u && acquired == 0 && !IsRemoved(); u = IDListOf<Unit>::Next(u)) {
        if (u == this || u->GroupType() != 0 || u->IsRemoved()) continue;
        if (BeyondSeekerCull(*this, *u, cull)) continue;
        if (networkId != 0 && u->networkId == networkId) continue;
        // Never the unit that fired it: a weapon without a network would take its launcher at range 0.
        if (shooterId != 0 && u->GetId() == shooterId) continue;
        std::uint32_t category = TargetCategoryOf(*u);
        // Emitters count for anti-radiation seekers where the weapon has a rating for the kind.
        if (u->GetMaxEmissionLevel(4095) != 0 &&
            (((category & 0x7E1u) && surfaceHitNear.Get() != 0) || ((category & 0xCu) && airToAirNear.Get() != 0)))
            category |= 0x10u;
        if (!(category & legalTargets)) continue;
        if ((u->displayFlags.Get() & 0x9100) == 0x9000) continue;  // a sonobuoy
        EngageCandidate(*u);
    }
}

void Weapon::UpdateMovement(std::uint32_t step)
{
    using namespace weapon;
    if (weaponType == kSonobuoy || weaponType == kMine || IsRemoved()) return;
    if (step == 0) return;

    if (!CurrentPropulsion() || speed == 0) SetSpeed(GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);

    // Torpedo runs look for what they run into from the start.
    if (weaponType == kTorpedo && (weaponFlags & 0xC0000) && !(flags & kFlagSenses) && acquired == 0) SetFlags(kFlagSenses);
    // The seeker first: a target it holds is steered at directly.
    RunSeeker();
    if (IsRemoved()) return;
    if (acquired != 0 && targetId != 0) {
        Unit* target = FindUnit(targetId);
        if (!target || target->IsRemoved()) {
            if ((weaponFlags & 0x10000) && sensors.Count() != 0) {
                DropTarget();
            } else {
                EndFlight(fate::kNoTarget);
                return;
            }
        } else {
            SteerToIntercept(*target);
        }
    } else if (path.Count() != 0) {
        // Time to go along the path.
        std::int64_t length = 0;
        LatLonPoint from = location;
        for (PathPoint* p = path.First(); p; p = p->Next()) {
            RangeBearing rb;
            length += NavMath::FlatRangeBearing(rb, from, p->location);
            from = p->location;
        }
        timeToGo = speed != 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(length * 3600 / 4096 / speed.Get(), 0x7fffffff)) : 0u;
    }

    // Moving.
    bool reachedWithEvents = false;
    if (PathPoint* first = path.First()) {
        RangeBearing rb;
        const std::int32_t range = NavMath::FlatRangeBearing(rb, location, first->location);
        if (range > 4) {
            course = static_cast<std::uint32_t>(rb.bearing);
            if (launchHeading == -1) launchHeading = rb.bearing;
        }
        if (MoveToward(first->location, speed, static_cast<std::uint16_t>(std::min<std::uint32_t>(step, 0xFFFF)), false)) {
            path.Remove(first);
            reachedWithEvents = first->events.Count() != 0;
            first->TriggerEvents();
            delete first;
            PathsChanged() = true;
            // At the end of its path a searching weapon flies its pattern; a seeker switches on; a weapon
            // without one attacks where it is unless the point carried its attack.
            const bool ended = path.Count() == 0;
            if (ended && (weaponFlags & 0x8000) && acquired == 0) NextSearchLeg();
            if (ended && !(flags & kFlagSenses)) {
                if (sensors.Count() != 0) SwitchSeekerOn();
                else if (!reachedWithEvents && !(weaponFlags & 0x80000)) ScheduleEvent(new WeaponAttackEvent(*this));
            }
        }
    } else {
        timeToGo = 0;
        const std::uint64_t d = std::uint64_t{speed.Get()} * step * 4096 / 3600;
        LatLonPoint to;
        NavMath::FlatPointAtRangeBearing(static_cast<std::int32_t>(std::min<std::uint64_t>(d, 0x7fffffff)), to, location,
                                         static_cast<std::int32_t>(course.Get()));
        SetLocation(to);
    }

    // Circular run: turned more than a quarter turn away from the launch heading with nothing held
    // (a search pattern turning one way on every leg is no circular run).
    const bool patternFree = (weaponFlags & 0x8000) ? (directorSensorId.Get() & 0xF) > 2 : directorSensorId == 0;
    if (networkLinkUnitId == 0 && acquired == 0 && patternFree && launchHeading != -1) {
        std::int64_t d = (static_cast<std::int64_t>(course.Get()) - launchHeading.Get()) % kFullTurn;
        if (d < 0) d += kFullTurn;
        if (static_cast<std::uint32_t>(d - (kQuarterTurn + 1)) <= static_cast<std::uint32_t>(2 * kQuarterTurn - 2)) {
            EndFlight(fate::kCircularRun);
            return;
        }
    }

    // Location.
    const Map* map = CurrentMap();
    if (!location.IsValid() || (map && map->IsLoaded() && !map->Contains(location)) ||
        (map && weaponType == kTorpedo && IsLand(*map, location))) {
        EndFlight(fate::kInvalidLocation);
        return;
    }

    // Altitude: towards the commanded one, never into the ground.
    const double terrain = map ? std::max(0.0, GetElevation(*map, location) * 10.0) : 0.0;
    const double clearance = weaponType == kTorpedo ? 4.0 : 11.0;
    double wanted = orderedAltitude.Get();
    if (IsMissileLike()) wanted = std::max(wanted, terrain + clearance);
    if (std::fabs(wanted - altitude.Get()) >= 0.1) {
        const double rate = climbRate.Get() == 0 ? std::fabs(wanted - altitude.Get()) : static_cast<double>(climbRate.Get()) * step;
        const double change = wanted > altitude ? std::min(wanted - altitude, rate) : std::max(wanted - altitude, -2 * rate);
        SetAltitude(altitude + change);
    }
    if (IsMissileLike() && terrain > 0.0 && altitude < terrain) {
        TellPlayerAboutWeapon(*this, 0x7B0234, true, WeaponAudience::kPlayerNetwork);
        EndFlight(fate::kCrashed);
        return;
    }

    // Fuel: out of it, a queued attack happens where the weapon is.
    if (const Propulsion* e = CurrentPropulsion(); e && !DrawFuelForStep(*e, step)) {
        UpdateFuelAvailability();
        SetSpeed(GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);
        if (speed == 0) {
            GameEvent* queued = FindNextUnitEvent(Code(EventType::WeaponAttack), nullptr, GetId());
            WeaponAttackEvent* attack = nullptr;
            if (queued) {
                CancelEvent(queued);
                attack = static_cast<WeaponAttackEvent*>(queued);
            } else {
                for (PathPoint* p = path.First(); p && !attack; p = p->Next())
                    for (GameEvent* ev = p->events.First(); ev && !attack; ev = ev->Next())
                        if (ev->GetType() == Code(EventType::WeaponAttack)) {
                            p->events.Remove(ev);
                            attack = static_cast<WeaponAttackEvent*>(ev);
                        }
            }
            if (attack) {
                attack->HandleEvent();
                delete attack;
            } else {
                CountFate(fate::kOutOfFuel);
            }
            if (!IsRemoved()) {
                DropTarget();
                ScheduleDeletion(0);
            }
            return;
        }
    }
    // Directed weapons need a director on their shooter for the rest of the run.
    if ((weaponFlags & 0x2001) == 0x2001 && acquired == 0 && !CheckDirector()) return;
    UpdateDataBlock();
}
