// Weapon: what the seeker does with one candidate unit (straight-running and wake-following torpedo
// runs, detection and the next target, the link to the guiding unit), the search pattern at the end of
// a path and the director check of directed weapons.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Components/SeekerCull.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Components/WeaponAttack.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Arena/UserOptions.h"
#include "Event/GameEventManager.h"
#include "Event/SetTargetEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "navigation/PathOrderEvents.h"
#include "Math/NavMath.h"
#include "annex/AnnexWeapon.h"
#include "navigation/PathPoint.h"
#include "sensors/Comm.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/ECMRec.h"
#include "sensors/Network.h"
#include "sensors/NewContactEvent.h"
#include "sensors/Sensor.h"

namespace {

// Decides what a weapon's seeker makes of one unit at a time and keeps the weapon guided.
// EngageCandidate is the centre: it checks the link to the guiding unit, makes the torpedo runs,
// then applies the range gate and tries a detection, which leads to a SetTargetEvent. The sensing
// flag, acquired, targetId and networkLinkUnitId decide which branch runs. The flight step calls
// NextSearchLeg when a path ends and CheckDirector at the end of a step. Both use
// directorSensorId, the first for its pattern state and the second for a sensor id.
constexpr std::int32_t kFullTurn = 88473600;
constexpr std::int32_t kHalfTurn = kFullTurn / 2;
constexpr std::int32_t kQuarterTurn = 22118400;
constexpr std::int32_t kDegree = 245760;
constexpr std::uint16_t kDisplaySeekerJammed = 64;

std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

/// An angle folded into (-half turn, half turn].
std::int64_t Signed(std::int64_t a)
{
    // The remainder keeps the sign of a, so both folds are needed: 350 degrees becomes -10, and
    // -180 becomes 180.
    a %= kFullTurn;
    if (a > kHalfTurn) a -= kFullTurn;
    if (a <= -kHalfTurn) a += kFullTurn;
    return a;
}

bool Directed(const Weapon& w) { return (w.weaponFlags.Get() & 0x2001u) == 0x2001u; }

/// The torpedo log is kept only with verbose weapon detection and combat logging both on.
class TorpedoLog {
public:
    explicit TorpedoLog(const Unit& weapon) : m_on(UserOptionOnForSide(UserOptionId::VerboseWeaponDetection, weapon.sideId)) {}
    void Line(const std::string& s)
    {
        if (m_on) m_text += s + "\n";
    }
    ~TorpedoLog()
    {
        // Written when the log goes out of scope, so every early return of a torpedo run still
        // leaves its lines, in one block.
        if (m_on && !m_text.empty()) LogAttackLine(m_text + "********************\n");
    }

private:
    bool m_on;
    std::string m_text;
};

void Header(TorpedoLog& log, const char* kind, Unit& candidate, std::int32_t range)
{
    log.Line("**********************************");
    log.Line(kind);
    log.Line("* vs");
    log.Line("* Unit " + std::to_string(candidate.GetId()) + ", " + candidate.GetName());
    // A nautical mile is 4096 range units. The tenth is cut off, not rounded: 6000 prints as 1.4.
    log.Line("* Target Range = " + std::to_string(range / 4096) + "." + std::to_string(range % 4096 * 10 / 4096));
}

/// One contact of `weapon` reported to `networkId` (a weapon leaving its guide's network stays known).
void ReportToNetwork(std::uint16_t networkId, std::unique_ptr<Contact> report)
{
    if (networkId == 0 || !report) return;
    sensing::RaiseEvent(new NewContactEvent(networkId, std::move(report)));
}

}  // namespace

std::int64_t SeekerCullLatitude(const Weapon& weapon)
{
    // Zero means no cull. The three flag bits mark weapons for which EngageCandidate does work
    // before its range gate (jammer records, wake and straight runs), so units beyond sensor range
    // must still reach it.
    if (weapon.sensors.Count() == 0 || weapon.weaponType == weapon::kSonobuoy || (weapon.weaponFlags.Get() & 0xE0000u)) return 0;
    // The largest of all six ranges is taken because the one that applies depends on the
    // candidate's altitude band and display flags. A largest range of 10 gives a cull of 12 * 4096
    // = 49152.
    const std::int64_t reach = std::max({weapon.airRange.Get(), weapon.airRangeAlt.Get(), weapon.surfaceRange.Get(),
                                         weapon.surfaceRangeAlt.Get(), weapon.subsurfaceRange.Get(), weapon.subsurfaceRangeAlt.Get()});
    // A range is never shorter than the latitude difference; past reach + 1 whole miles the seeker's
    // gate refuses, and a mile more is to spare for a great circle's rounding.
    return (reach + 2) * 4096;
}

bool BeyondSeekerCull(const Weapon& weapon, const Unit& candidate, std::int64_t cull)
{
    if (cull == 0) return false;
    // Only latitude is compared, which is cheap but coarse: a unit far off in longitude passes
    // here and is left to the range gate.
    const std::int64_t d = std::int64_t{candidate.location.latitude.Get()} - weapon.location.latitude.Get();
    return d > cull || -d > cull;
}

bool Weapon::CanEngage(Unit& target, bool flying)
{
    const std::uint32_t category = TargetCategoryOf(target);
    // Without bit 0x10 a single shared category bit is enough. With it, the other legal bits are
    // not consulted and the ratings below decide.
    const std::uint32_t kinds = legalTargets & ~0x10u;
    if (!(legalTargets & 0x10u)) return (category & kinds) != 0;
    // Anti-radiation: the kind must be one it has a rating for, and while flying the target must emit.
    bool rated = false;
    if (category & 0xCu) rated = airToAirNear.Get() != 0 || airToAirFar.Get() != 0;
    if (category & 0x7E1u) rated = rated || surfaceHitNear.Get() != 0 || surfaceHitFar.Get() != 0;
    if (!rated) return false;
    // EngageCandidate passes false, so a silent unit can still count as engageable there;
    // RetargetChoice passes true and turns it down.
    return !flying || target.GetMaxEmissionLevel(4095) != 0;
}

std::int32_t Weapon::SeekerReachNm(Unit& candidate)
{
    // EngageCandidate takes a negative reach as a refusal, so a weapon without sensors detects
    // nothing through its range gate.
    if (sensors.Count() == 0) return -1;
    const bool second = (candidate.displayFlags.Get() & 0x100) != 0;
    const auto pick = [second](const Datatype<std::uint16_t>& a, const Datatype<std::uint16_t>& b) {
        return static_cast<std::int32_t>(second ? b.Get() : a.Get());
    };
    const std::int32_t air = pick(airRange, airRangeAlt), surface = pick(surfaceRange, surfaceRangeAlt),
                       sub = pick(subsurfaceRange, subsurfaceRangeAlt);
    // Bands 9 and up use the air range and bands 5 to 8 the surface range, except that a
    // missile-like weapon there gets the longer of the two. Below band 5 the subsurface range
    // applies, unless the surface range is longer and the candidate is at altitude 0 or higher.
    const std::uint16_t band = candidate.Q7Position::GetAltitudeBand();
    if (band >= 9) return air;
    if (band >= 5) {
        auto* w = candidate.TypeLetter() == 'W' ? dynamic_cast<Weapon*>(&candidate) : nullptr;
        return (w && w->IsMissileLike()) ? std::max(surface, air) : surface;
    }
    return (surface > sub && candidate.altitude.Get() >= 0.0) ? surface : sub;
}

// Returns true only for a hit, after which the weapon is already set for deletion and
// EngageCandidate must stop. After any other result the candidate goes on to the ordinary
// detection.
bool Weapon::RunStraight(Unit& candidate, DetectionAttempt& attempt)
{
    TorpedoLog log(*this);
    Header(log, "* Straight Running Torpedo", candidate, attempt.Range());
    // 409 of 4096 units is just under a tenth of a mile.
    if (attempt.Range() > 409) return false;
    log.Line("* target within .1NM");
    // The bearing relative to the course: with bearing 10 and course 350 degrees the difference of
    // -340 folds to 20, which is ahead. Exactly 90 degrees to either side still counts as ahead.
    const std::int64_t off = Signed(static_cast<std::int64_t>(attempt.Bearing()) - course.Get());
    if (off < -kQuarterTurn || off > kQuarterTurn) {
        log.Line("* Target behind Torpedo");
        return false;
    }
    log.Line("* Target in front of Torpedo");
    // A roll below 30 hits. The roll is made anew on each call, so a target that stays close is
    // tried again.
    if (RandomRoll(100) >= 30) {
        log.Line("* Missed target");
        return false;
    }
    log.Line("* Hit target");
    // With the flag off, EngageCandidate turns away every unit but the guiding one from here on.
    ClearFlags(kFlagSenses);
    ApplyWarheads(*this, &candidate, 100);
    CountFate(weapon::fate::kHit);
    DropTarget();
    ScheduleDeletion(0);
    return true;
}

void Weapon::RunInWake(Unit& candidate, DetectionAttempt& attempt)
{
    TorpedoLog log(*this);
    Header(log, "* Wake-Following Torpedo", candidate, attempt.Range());
    // The wake is half the candidate's speed in whole miles: 25 knots leave 12 miles.
    const std::int32_t wake = candidate.speed.Get() / 2;
    log.Line("* Wake Length = " + std::to_string(wake));
    if (attempt.RangeNm() > wake) {
        log.Line("* Torpedo Outside Wake distance");
        return;
    }
    log.Line("* Torpedo Within Wake distance");
    // Zero when the torpedo is dead astern, since the bearing to the candidate then equals the
    // candidate's course.
    const std::int64_t angle = Signed(static_cast<std::int64_t>(attempt.Bearing()) - candidate.GetCourse());
    // The distance run in 10 seconds, 512 units at 45 knots. Dividing it by the range and
    // multiplying by 14081010, which is kFullTurn / 2 pi or one radian, gives the angle allowed
    // off the wake: about 7 degrees at one mile, and wider closer in.
    const std::int64_t run10s = std::int64_t{speed.Get()} * 4096 / 360;
    // A zero range allows any angle.
    const std::int64_t allowed = attempt.Range() > 0 ? run10s * 14081010 / attempt.Range() : kHalfTurn;
    if (std::llabs(angle) > allowed) {
        log.Line("* Torpedo Not in Wake");
        return;
    }
    // The remainder can be negative, so a full turn is added before the second one to bring the
    // heading into 0 to 360 degrees.
    const std::int32_t heading = ((attempt.Bearing() % kFullTurn) + kFullTurn) % kFullTurn;
    log.Line("* Torpedo in Wake, turning to Heading " + std::to_string(heading / kDegree));
    course = static_cast<std::uint32_t>(heading);
    // The flight step takes its course from the first path point, so a path left in place would
    // undo the turn.
    ClearPath();
}

void Weapon::CheckLink(Unit& controller)
{
    if (controller.GetId() != networkLinkUnitId) return;
    DetectionAttempt attempt(*this, controller, false);
    Comm* comm = comms.First();
    // UpdateLink is tried only when CanCommunicate fails. A weapon with no comm device at all
    // counts as cut off.
    if (comm && (comm->CanCommunicate(attempt, false) || comm->UpdateLink(attempt, false))) return;
    // Copied so that the report below reaches the old network whatever RemoveMember does to
    // networkId.
    const std::uint16_t network = networkId;
    if (Network* n = FindNetwork(network)) n->RemoveMember(GetId());
    // The guide's network keeps the weapon as a contact.
    ReportToNetwork(network, sensing::PerfectReport(*this));
    networkId = 0;
    networkLinkUnitId = 0;
    if (comm) comm->SetState(5);
    // A weapon with sensors flies on alone after losing its guide; a sonobuoy or a weapon without
    // sensors ends here.
    if (weaponType == weapon::kSonobuoy || sensors.Count() == 0) {
        DropTarget();
        CountFate(weapon::fate::kBrokenLink);
        ScheduleDeletion(0);
    }
}

// Sonobuoys aside, true means that the candidate is already the weapon's target or was just hit or
// detected, so it does not prove a detection in this call.
bool Weapon::EngageCandidate(Unit& candidate)
{
    using namespace weapon;
    if (IsRemoved() || candidate.IsRemoved() || &candidate == this) return false;
    const bool searching = (flags & kFlagSenses) != 0;
    // With the seeker off only the guiding unit gets through, so that its link is still checked.
    if (!searching && candidate.GetId() != networkLinkUnitId) return false;
    const bool inNetwork = networkId != 0 && candidate.networkId == networkId;

    if (weaponType == kSonobuoy) {
        if (inNetwork && candidate.GetId() == networkLinkUnitId) {
            CheckLink(candidate);
            return false;
        }
        // In a network a sonobuoy senses each unit except its guide. With neither network nor
        // guide left it is removed.
        if (networkId != 0) return SenseUnit(candidate);
        if (networkLinkUnitId == 0) ScheduleDeletion(0);  // leaves its line on the way out
        return false;
    }

    DetectionAttempt attempt(*this, candidate, false);
    // A guided weapon with a target ignores other units. Skipping bars the torpedo runs and the
    // detection, but not the jammer record or the link check.
    const bool skip = !searching || (networkLinkUnitId != 0 && targetId != 0 && targetId != candidate.GetId());
    const bool isTarget = targetId != 0 && candidate.GetId() == targetId;
    if (acquired != 0) {
        if (inNetwork) CheckLink(candidate);
        return isTarget;
    }

    // A jammer the seeker hears: its record is kept and the symbol shows the seeker jammed.
    if ((weaponFlags & 0x20000) && !inNetwork) {
        // Erased first, so a jammer that has gone silent or out of reach loses its record. The
        // display flag then depends on whether a record of any unit is left.
        if (ECMRec* old = ecmList.Find(candidate.GetId())) ecmList.Erase(old);
        if (std::unique_ptr<ECMRec> rec = BuildEcmRecord(candidate); rec && sensing::JammingReaches(*rec, *this, attempt))
            ecmList.Insert(std::move(rec));
        const bool jammed = ecmList.First() != nullptr;
        SetDisplayFlags(kDisplaySeekerJammed, jammed);
    }

    // What the weapon cannot attack is never in the seeker's reach: the world's pairwise pass offers
    // every unit, not only the kinds the flight step's own search picks.
    const bool engageable = CanEngage(candidate, false);
    if (!skip && engageable) {
        // The straight run is tested first, so a weapon with both bits never follows a wake.
        if (weaponFlags & 0x80000) {
            if (RunStraight(candidate, attempt)) return true;
        } else if (weaponFlags & 0x40000) {
            RunInWake(candidate, attempt);
        }
    }

    // Units of the weapon's own network leave here, before any detection could make them a target.
    if (inNetwork) {
        CheckLink(candidate);
        return isTarget;
    }
    // Never the unit that fired it, from the flight step or the world's pairwise pass alike.
    if (shooterId != 0 && candidate.GetId() == shooterId) return isTarget;
    const std::int32_t reach = SeekerReachNm(candidate);
    if (!engageable || reach < 0 || attempt.RangeNm() > reach || skip) return isTarget;

    std::unique_ptr<Contact> contact = AttemptDetection(attempt);
    if (!contact) {
        if (isTarget && Directed(*this) && networkLinkUnitId == 0) {
            // The director lost the illuminated target.
            DropTarget();
            CountFate(fate::kFailedIllumination);
            TellPlayerAboutWeapon(*this, 0x7B0238, true, WeaponAudience::kPlayerNetwork);
            ScheduleDeletion(0);
            return false;
        }
        // A seeker that picks its own targets turns to the strongest jammer it hears.
        const bool found = candidateTargetId != 0 || ((weaponFlags.Get() & 0x1000u) && TakeBestContact());
        // One SetTargetEvent per weapon is enough, so none is added while another waits.
        if (found && !FindUnitEvent(Code(EventType::SetTarget))) ScheduleEvent(new SetTargetEvent(GetId()));
        return isTarget;
    }
    // Larger contacts draw the seeker more often.
    const std::uint8_t size = contact->GetSizeClass();
    // The new contact wins in proportion to its size: size 3 against a held size of 1 wins on
    // rolls 0 to 2 out of 4. The first candidate is taken without a roll.
    if (candidateTargetId == 0 || RandomRoll(static_cast<std::uint16_t>(size + candidateSize.Get())) < size) {
        candidateTargetId = candidate.GetId();
        candidateSize = size;
    }
    lastDetectionTime = Now();
    // A missile-like weapon keeps its aim altitude against another weapon at altitude 0 or above;
    // otherwise it aims at the candidate's altitude.
    if (!IsMissileLike() || candidate.altitude.Get() < 0.0 || candidate.TypeLetter() != 'W')
        targetAltitude = candidate.altitude.Get();
    // The contact is moved away here, so its size had to be read earlier.
    if (networkLinkUnitId != 0) ReportToNetwork(networkId, std::move(contact));
    // Handled at once and not queued, so that its effect on targetId and acquired is seen by the
    // test below. If such an event already waits, the choice is left to it.
    if (!FindUnitEvent(Code(EventType::SetTarget))) {
        SetTargetEvent now(GetId());
        now.HandleEvent();
    }
    // Taken: it goes to the aim altitude, unless it follows the terrain.
    if (targetId != 0 && acquired != 0 && !(weaponFlags & 0x8u) && targetAltitude.Get() != altitude.Get()) {
        // Older altitude orders are removed first, or one of them could later override this one.
        RemoveUnitEvents(Code(EventType::SetAlt), GetId());
        auto* climb = new SetAltEvent(GetId(), targetAltitude.Get());
        climb->SetTime(Now());
        ScheduleEvent(climb);
    }
    return true;
}

std::int32_t Weapon::ContactSignal(const ECMRec& rec) const
{
    std::uint32_t bands = 0;
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) bands |= s->searchFrequency;
    constexpr std::int32_t kNone = std::numeric_limits<std::int32_t>::min();
    std::array<std::int32_t, ECMRec::kLevels> levels;
    // Levels that CollectLevels leaves alone keep this value, so a record with no usable band
    // returns it and BestContact passes it over.
    levels.fill(kNone);
    rec.CollectLevels(bands, levels.data());
    return *std::max_element(levels.begin(), levels.end());
}

std::uint16_t Weapon::BestContact() const
{
    std::uint16_t best = 0;
    std::int32_t strongest = std::numeric_limits<std::int32_t>::min();
    for (const ECMRec* e = ecmList.First(); e; e = IDListOf<ECMRec>::Next(e)) {
        // While the weapon has a target, only that unit's record counts.
        if (targetId != 0 && e->GetId() != targetId) continue;
        const Unit* u = FindUnit(e->GetId());
        if (!u || u->IsRemoved()) continue;
        const std::int32_t signal = ContactSignal(*e);
        // A record sharing no band with the sensors carries no signal.
        if (signal == std::numeric_limits<std::int32_t>::min()) continue;
        // On equal signals the earlier record in the list stays.
        if (best == 0 || signal > strongest) {
            best = e->GetId();
            strongest = signal;
        }
    }
    return best;
}

// Changes the candidate only; the callers then schedule the SetTargetEvent.
bool Weapon::TakeBestContact()
{
    const std::uint16_t best = BestContact();
    if (best == 0) return false;
    candidateTargetId = best;
    return true;
}

GameEvent* Weapon::FindUnitEvent(std::uint8_t type)
{
    for (GameEvent* e = FindNextUnitEvent(type, nullptr, GetId()); e; e = FindNextUnitEvent(type, e, GetId()))
        if (e->GetUnitId() == GetId()) return e;
    return nullptr;
}

void Weapon::NextSearchLeg()
{
    // The pattern state lives in the director sensor id's low four bits.
    std::uint16_t state = directorSensorId.Get() & 0xF;
    std::int32_t turn = 0;
    // The first call picks a pattern and goes straight on; turns begin with the second. States 1
    // and 2 circle, 3 and 4 weave. A torpedo weaves only if aircraftEntryId is set and its shooter
    // is found and is not of type 'P'; other weapons always weave.
    if (state == 0) {
        const Unit* shooter = FindUnit(shooterId);
        const bool fromShip = weaponType != weapon::kTorpedo ||
                              (aircraftEntryId.Get() != 0 && shooter && shooter->TypeLetter() != 'P');
        const bool low = RandomRoll(100) < 50;
        state = fromShip ? (low ? 4 : 3) : (low ? 1 : 2);
    } else {
        // States 1 and 2 turn 45 degrees the same way each leg, a full circle in eight. From state
        // 3 the turns are -30, +30, +30, -30, so the heading swings 30 degrees to either side and
        // returns. That is why the circular-run check in UpdateMovement exempts only 1 and 2.
        switch (state) {
        case 1: turn = -45; break;
        case 2: turn = 45; break;
        case 3: turn = -30; state = 6; break;
        case 6: turn = 30; state = 4; break;
        case 4: turn = 30; state = 5; break;
        case 5: turn = -30; state = 3; break;
        default: break;
        }
    }
    directorSensorId = static_cast<std::uint16_t>((directorSensorId.Get() & ~0xFu) | state);
    std::int64_t heading = (static_cast<std::int64_t>(course.Get()) + turn * kDegree) % kFullTurn;
    // A left turn can pass north: 20 - 45 = -25 degrees becomes 335.
    if (heading < 0) heading += kFullTurn;
    course = static_cast<std::uint32_t>(heading);
    auto* point = new PathPoint();
    LatLonPoint ahead;
    // 61440 is 15 * 4096, so a leg is 15 seconds of running: 1024 units, a quarter mile, at 60
    // knots.
    NavMath::FlatPointAtRangeBearing(static_cast<std::int32_t>(std::int64_t{speed.Get()} * 61440 / 3600), ahead, location,
                                     static_cast<std::int32_t>(heading));
    point->SetLocation(ahead);
    point->altitude = orderedAltitude.Get();
    // The point carries no event; on reaching it UpdateMovement asks for the next leg while
    // nothing is acquired.
    path.Append(point);
    PathsChanged() = true;
}

// Returns false only when it has ended the flight, and UpdateMovement then stops its step.
bool Weapon::CheckDirector()
{
    Unit* target = targetId != 0 ? FindUnit(targetId) : nullptr;
    Unit* shooter = FindUnit(shooterId);
    if (!target || !shooter || target->IsRemoved() || shooter->IsRemoved()) {
        TellPlayerAboutWeapon(*this, 0x7B0237, true, WeaponAudience::kPlayerSide);
        EndFlight(weapon::fate::kNoDirectingUnit);
        return false;
    }
    std::int32_t course_ = 0, time_s = 0;
    LatLonPoint meet;
    const bool solved = Intercept(speed.Get(), target->location, static_cast<std::int32_t>(target->GetCourse()),
                                  target->speed.Get(), location, course_, time_s, meet);
    if (!solved) {
        if (timeToGo.Get() == 0) return true;  // no time to reserve for: no check this step
        // Without an intercept the last time to go sets the length of the reservation, and the
        // path stays as it is.
        time_s = static_cast<std::int32_t>(timeToGo.Get());
    }
    const std::uint32_t now = Now();
    const DirectorAllocationTimer window(target->GetId(), now, now + static_cast<std::uint32_t>(std::max(0, time_s)));
    const AnnexWeapon* record = ClassRecord();
    Sensor* chosen = nullptr;
    // The attempt runs from the shooter to the target, because the director sits on the shooter
    // and not on the weapon.
    auto tryOne = [&](Sensor& s) {
        DetectionAttempt attempt(*shooter, *target, true);
        return s.AllocateDirector(attempt, true, window, 1);
    };
    // The director already in use is tried first, so the weapon changes only when that one is
    // refused. After that come the shooter's sensors listed in the weapon's class record.
    if (directorSensorId.Get() != 0)
        if (Sensor* s = shooter->sensors.Find(directorSensorId.Get()); s && tryOne(*s)) chosen = s;
    for (Sensor* s = shooter->sensors.First(); s && !chosen && record; s = IDListOf<Sensor>::Next(s))
        if (std::find(record->directors.begin(), record->directors.end(), s->annexId) != record->directors.end() && tryOne(*s))
            chosen = s;
    if (!chosen) {
        // A weapon with a guiding unit flies on without a director; one without is ended.
        if (networkLinkUnitId == 0) {
            TellPlayerAboutWeapon(*this, 0x7B0235, false, WeaponAudience::kAnyone);
            EndFlight(weapon::fate::kNoDirector);
            return false;
        }
        return true;
    }
    // Once acquired, the weapon is steered at its target by the flight step, which no longer calls
    // this check.
    acquired = 1;
    lastDetectionTime = now;
    directorId = shooter->GetId();
    directorSensorId = chosen->GetId();
    if (solved) {
        auto* point = new PathPoint();
        point->SetLocation(meet);
        point->altitude = orderedAltitude.Get();
        point->AddEvent(new WeaponAttackEvent(*this));
        // The single new point carries the attack, so reaching the intercept triggers it.
        path.RemoveAll();
        path.Append(point);
        PathsChanged() = true;
    }
    return true;
}
