// A mount's firing operations: how many weapons leave it for an attack record, the launch path (first
// leg and aim point) they fly, and the mount's share of point-defence fire.
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Components/FireWeapons.h"
#include "Arena/Components/MountFire.h"
#include "Arena/Components/Mount.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexWeapon.h"
#include "navigation/Nav_Path.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Comm.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"

namespace {

// Scales a contact's course before it goes to Intercept. The product stays in 32 bits: a course of
// 359 gives 88,227,840.
constexpr std::int32_t kPerDegree = 245760;

/// Kinds a rack drops whole.
bool DroppedWhole(std::uint32_t type)
{
    // ShotsAvailable consults this only for mounts flagged as a loadout; on other mounts the same
    // kinds are limited by ready shots like everything else.
    return type == WeaponKind::kBomb || type == WeaponKind::kRocket || type == WeaponKind::kDepthCharge ||
           type == WeaponKind::kSonobuoy || type == WeaponKind::kDecoy;
}

/// Slots the entry fills (ceil(count / load size)).
std::uint32_t Slots(const WeaponRec& e)
{
    // Rounds up, so a part-filled slot still counts as taken: 5 weapons at load size 4 give (5 +
    // 3) / 4 = 2 slots, and 0 weapons give 0. The floor of 1 keeps a zero load size from dividing
    // by zero.
    const std::uint32_t load = std::max<std::uint32_t>(e.LoadSize(), 1);
    return (std::uint32_t{e.count} + load - 1) / load;
}

/// Free capacity follows the slots the shots emptied (a full mount recounts).
void FreeSlots(Mount& m, std::uint32_t slotsBefore, const WeaponRec& e)
{
    // Zero can also mean the mount is overfilled, since RecalculateFreeCapacity clamps there.
    // Adding emptied slots to that zero would show room that does not exist, so the whole mount is
    // counted again.
    if (m.freeCapacity == 0) {
        m.RecalculateFreeCapacity();
        return;
    }
    const std::uint32_t after = Slots(e);
    // Room grows only when a slot empties completely: at load size 4, going from 5 weapons to 4
    // frees one slot, while 4 to 3 frees none. The caller must therefore take slotsBefore ahead of
    // firing.
    if (slotsBefore > after)
        m.freeCapacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, m.freeCapacity + (slotsBefore - after)));
}

// The counter may go below zero, which ShotsAvailable reads as no shots. The clamp at -128 keeps
// the narrowing to a signed byte from wrapping round to a positive count.
void LowerReadyShots(Mount& m, std::uint32_t n)
{
    m.readyShots = static_cast<std::int8_t>(std::max<std::int32_t>(std::int32_t{m.readyShots} - static_cast<std::int32_t>(n), -128));
}

PathPoint* MakePoint(const LatLonPoint& at, double altitude)
{
    auto* p = new PathPoint;
    p->SetLocation(at);
    p->SetAltitude(altitude);
    p->UpdateProjection();
    return p;
}

/// The two-point launch path; a seeker state other than 1 rides on its first point.
PathPoint* TwoPointPath(Unit& shooter, const LatLonPoint& from, double fromAltitude, const LatLonPoint& to, double toAltitude,
                        std::uint32_t seekerState)
{
    PathPoint* first = MakePoint(from, fromAltitude);
    // State 1 needs no event, so the path stays plain. FireAttack and FireAtTarget both pass 1;
    // only a direct call of FireAtPoint can ask for another state.
    if (seekerState != 1) {
        auto* e = new SensorStateEvent;
        e->requestedState = seekerState;
        e->unitId.SetRaw(shooter.GetId());
        first->AddEvent(e);
    }
    PathPoint* second = MakePoint(to, toAltitude);
    LinkedList<PathPoint>::AppendChain(second, first);
    return first;
}

/// A torpedo's run from the shooter: a surface leg when the shooter floats, else a submerged one.
bool TorpedoLegLegal(Unit& shooter, const LatLonPoint& from, const LatLonPoint& to)
{
    Nav_Path check;
    check.unitId.SetRaw(shooter.GetId());
    check.sideId.SetRaw(shooter.sideId);
    // The small tolerance keeps a shooter at -0.05 on the surface movement type (6), while one at
    // -20 gets the submerged type (4).
    check.movementType = shooter.altitude.Get() >= -0.1 ? 6u : 4u;
    check.threatMask.SetRaw(0);
    check.waypoints.Append(new WayPoint(from));
    check.waypoints.Append(new WayPoint(to));
    return check.CheckLegs();
}

/// A weapon that rides a link fires only with a working comm set of one of the link's types.
bool HasRequiredLink(Unit& shooter, const AnnexWeapon& w)
{
    // A weapon without link types, or one that has sensors of its own, needs no comm set and
    // passes at once.
    if (w.comms.empty() || !w.sensors.empty()) return true;
    for (std::uint16_t cid : w.comms) {
        const AnnexComm* rec = FindAnnexComm(cid);
        const std::uint16_t type = rec ? rec->commType : 0;
        // One set in state 3 that matches any of the weapon's link types is enough; the types are
        // alternatives, not a list to satisfy in full.
        for (Comm* c = shooter.comms.First(); c; c = IDListOf<Comm>::Next(c))
            if (c->state.Get() == 3 && c->commType.Get() == type) return true;
    }
    return false;
}

RangeBearing From(const LatLonPoint& a, const LatLonPoint& b)
{
    RangeBearing rb;
    NavMath::RangeAndBearing(a, b, rb);
    return rb;
}

/// Firing on a friend or a neutral is reported, and a neutral turns hostile.
void ReportFireOnSides(Unit& shooter, std::uint16_t targetId)
{
    Side* own = FindSide(shooter.sideId);
    const Arena* world = CurrentWorld();
    // Reports and posture changes happen only for a player side, and only when the shooter belongs
    // to the network the world currently shows.
    if (!own || !own->playerFlag.Get() || !world || shooter.networkId != world->CurrentNetworkId()) return;
    Network* net = FindNetwork(shooter.networkId);
    Contact* c = net ? net->FindContact(targetId) : nullptr;
    Unit* target = FindUnit(targetId);
    if (!c || !target) return;
    const bool weapon = c->typeLetter.Get() == 'W';
    const std::uint8_t posture = own->GetPosture(target->sideId);
    if (posture == 2 && target->TypeLetter() != 'W') {
        RecordFriendlyFire(shooter.sideId, targetId, shooter.GetId());
    } else if (posture == 3 && !weapon) {
        RecordNeutralAttack(shooter.sideId, targetId, shooter.GetId());
        // With the contact's side known, the posture towards the target's whole side changes.
        // While it is unknown only this contact is marked, so the other contacts of that side keep
        // their standing.
        if (c->side.Get() != 0) own->SetPosture(target->sideId, 1);
        else c->markedHostile = 1;
    }
    Side* theirs = FindSide(target->sideId);
    // The target's side answers only if it held the shooter neutral (posture 3) until now; other
    // postures stay as they are.
    if (theirs && target->sideId != shooter.sideId && theirs->GetPosture(shooter.sideId) == 3 && !weapon)
        theirs->SetPosture(shooter.sideId, 1);
}

}  // namespace

std::uint32_t Mount::ShotsAvailable(const WeaponRec& e, bool& whole) const
{
    const Mount& m = *this;
    whole = false;
    const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
    // A rack's whole load is available whatever the ready shots and rounds say. Callers get
    // `whole` set and must then leave readyShots alone, because it did not limit the drop.
    if ((m.mountFlags & Mount::kFlagLoadout) && w && DroppedWhole(w->weaponType)) {
        whole = true;
        return e.count;
    }
    // The rounds are read as a signed byte, so a negative value ends as 0 shots through the clamp
    // below. With 4 ready shots, 2 ready rounds and a count of 5 the result is 2.
    const std::int32_t entryReady = std::min<std::int32_t>(static_cast<std::int8_t>(e.roundsReady), e.count);
    return static_cast<std::uint32_t>(std::max<std::int32_t>(0, std::min<std::int32_t>(m.readyShots, entryReady)));
}

bool Mount::FireAttack(AttackRec& rec)
{
    Mount& m = *this;
    WeaponRec* e = m.FindWeapon(rec.weaponEntryId);
    // True tells the caller that the record is finished, not that something was fired.
    if (!e || e->count == 0) return true;
    auto* shooter = dynamic_cast<Unit*>(m.owner);
    if (!shooter) return true;
    // Taken before firing, because FreeSlots compares it with the entry's count afterwards.
    const std::uint32_t slotsBefore = Slots(*e);
    const std::uint8_t n = rec.targetId != 0
                               ? FireAtTarget(rec, *e)
                               : FireAtPoint(LatLonPoint(rec.aimLatitude, rec.aimLongitude), *e, rec.quantity, 1, 0);
    if (n > 0) {
        m.currentWeapon = e->weaponId;
        if (rec.targetId != 0) ReportFireOnSides(*shooter, rec.targetId);
        FreeSlots(m, slotsBefore, *e);
        rec.quantity = static_cast<std::uint8_t>(rec.quantity - std::min<std::uint8_t>(n, rec.quantity));
    }
    // Zero weapons fired normally leaves the record open for another try. The exception is a
    // torpedo leg FireAtTarget finds illegal: it sets the quantity to 0, which ends the record
    // here.
    return rec.quantity == 0;
}

std::uint8_t Mount::FireAtPoint(const LatLonPoint& aim, WeaponRec& e, std::uint8_t wanted, std::uint32_t seekerState, std::uint32_t)
{
    Mount& m = *this;
    auto* shooter = dynamic_cast<Unit*>(m.owner);
    const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
    if (!shooter || !w) return 0;
    bool whole = false;
    const std::uint32_t n = ShotsAvailable(e, whole);
    if (n == 0) return 0;
    const std::uint8_t fired = static_cast<std::uint8_t>(std::min<std::uint32_t>(wanted, n));
    const double alt = shooter->altitude.Get();
    // Tested before the path is allocated, so this early return leaves no points behind.
    if (w->weaponType == WeaponKind::kTorpedo && !TorpedoLegLegal(*shooter, shooter->location, aim)) return 0;
    PathPoint* path = TwoPointPath(*shooter, shooter->location, alt, aim, alt, seekerState);
    const std::uint8_t launched = FireWeapons(nullptr, m, e, 0, fired, static_cast<std::uint8_t>(shooter->sideId), path);
    if (!whole) LowerReadyShots(m, launched);
    return launched;
}

// Caps the salvo, solves the meeting point, picks launch and aim altitudes, pulls the aim point
// back for seeker weapons, then launches. A return of 0 leaves the record's quantity as it was,
// except after an illegal torpedo leg.
std::uint8_t Mount::FireAtTarget(AttackRec& rec, WeaponRec& e)
{
    Mount& m = *this;
    auto* shooter = dynamic_cast<Unit*>(m.owner);
    const AnnexWeapon* w = FindAnnexWeapon(e.weaponId);
    if (!shooter || !w) return 0;
    bool whole = false;
    const std::uint32_t n = std::min<std::uint32_t>(ShotsAvailable(e, whole), rec.quantity);
    Network* net = FindNetwork(shooter->networkId);
    Contact* c = net ? net->FindContact(rec.targetId) : nullptr;
    if (!c || n == 0) return 0;
    if (!HasRequiredLink(*shooter, *w)) return 0;

    const bool seeker = !w->sensors.empty();
    const RangeBearing toContact = From(shooter->location, c->location);
    // Both start at the contact's own range, so without group members they stay equal and the
    // spread handling below is skipped.
    std::int32_t nearest = toContact.range, farthest = toContact.range;
    if (seeker) {
        // A group contact's members widen the spread the seeker must cover.
        if (Unit* g = FindUnit(rec.targetId)) {
            for (std::uint16_t mid : g->GroupMemberIds()) {
                if (Unit* member = FindUnit(mid)) {
                    const std::int32_t r = From(shooter->location, member->location).range;
                    nearest = std::min(nearest, r);
                    farthest = std::max(farthest, r);
                }
            }
        }
    }
    // Without these flags the contact's course and speed are not used, and the intercept is solved
    // for a stationary target.
    const bool moving = c->HasFlags(0x3, true);
    const std::int32_t targetCourse = moving ? static_cast<std::int32_t>(c->course.Get()) * kPerDegree : 0;
    const std::int32_t targetSpeed = moving ? c->speed.Get() : 0;
    const double targetAlt = c->altitude;

    // A weapon without valid intercept data keeps this point and skips the range limit below.
    LatLonPoint meet = c->location;
    std::int32_t interceptSpeed = 0;
    std::uint16_t designated = rec.targetSensorId;
    const bool flies = w->intercept.valid != 0;
    if (flies) {
        // Against an incoming missile an anti-air weapon reaches half as far again.
        const bool antiMissile = w->weaponType == WeaponKind::kMissile && (w->legalTargets & 0x4) && (c->category.Get() & 0x8);
        // Computed in 64 bits, in the same units as the measured distance: a launch range of 200
        // gives 81,920, or 122,880 with the anti-missile factor of 3/2.
        const std::int64_t limit = std::int64_t{w->maxLaunchRange_dnm} * 4096 / 10 * (antiMissile ? 3 : 2) / 2;
        // Sets meet and interceptSpeed only on success, so a failed cruise attempt leaves nothing
        // behind for the sprint attempt.
        auto solve = [&](std::uint16_t speed, std::int64_t& distance) {
            std::int32_t course = 0, t = 0;
            LatLonPoint at = c->location;
            if (!Intercept(speed, c->location, targetCourse, targetSpeed, shooter->location, course, t, at)) return false;
            distance = From(shooter->location, at).range;
            if (distance >= limit) return false;
            meet = at;
            interceptSpeed = speed;
            return true;
        };
        std::int64_t distance = 0;
        if (solve(w->GetCruiseSpeedAtAltitude(targetAlt), distance)) {
            // The value is 1 only while the distance is under about 10/11 of the limit: with a
            // limit of 81,920, up to 74,472. Farther out the record's own value stands.
            if (w->weaponType == WeaponKind::kTorpedo) designated = limit * 10 > distance * 11 ? 1 : rec.targetSensorId;
        } else if (solve(w->GetSprintSpeedAtAltitude(targetAlt), distance)) {
            if (w->weaponType == WeaponKind::kTorpedo) designated = 0;
        } else {
            return 0;
        }
    }

    const double shooterAlt = shooter->altitude.Get();
    double fromAlt = shooterAlt;
    if (w->weaponType == WeaponKind::kMissile) fromAlt = std::max(shooterAlt, 11.0);
    else if (w->weaponType == WeaponKind::kTorpedo) fromAlt = std::min(shooterAlt, 0.0);
    double toAlt = targetAlt;
    if (w->weaponType == WeaponKind::kMissile) {
        if (targetAlt <= 0) {
            // The stored cruise altitude is in tens, so 3 gives 30; a missing or negative one
            // falls back to 101.
            toAlt = w->cruiseAltitude_10m * 10 > 0 ? w->cruiseAltitude_10m * 10 : 101;
        } else if ((w->cruiseAltitude_10m <= 0 || !(w->weaponFlags & 0x8)) && (c->category.Get() & 0x7E1)) {
            toAlt = targetAlt + (c->IsOverLand() ? 101 : 31);
        }
    }
    if (seeker) {
        // The seeker takes over short of the target: pull the aim point back toward the launch point.
        const std::int32_t s = w->minLaunchRange_dnm;
        std::int32_t p = std::max(s, 1);
        if (w->weaponFlags & 0x20000) {
            std::int32_t r = 0;
            if (c->HasFlags(0x8, true)) {
                r = From(shooter->location, meet).range;
            } else {
                r = nearest;
                // For a spread group the aim moves off the solved intercept to a point on the
                // contact's bearing, at the nearest member's range but no closer than 409 * s.
                if (farthest > r) {
                    r = std::max(r, 409 * s);
                    NavMath::PointAtRangeBearing(r, meet, shooter->location, toContact.bearing);
                }
            }
            const std::int32_t W = r / 409;
            // The pull-back is half the distance, at most 50: W = 60 gives 30 and W = 200 gives
            // 50. Torpedoes start from 50 at any distance.
            p = w->weaponType == WeaponKind::kTorpedo ? 50 : (W < 100 ? W / 2 : 50);
            const std::int32_t q = std::min(s, interceptSpeed * 15 / 360);
            p = std::max(p, q);
            // Keeps the aim point at least s - q from the launch point. With W = 40, p = 20, s =
            // 30 and q = 5, the 20 left is under 25, so p becomes 15. For W below s - q the result
            // is negative, which the test below turns into no pull-back.
            if (W - p < s - q) p = W + q - s;
        }
        if (p > 0) {
            const std::int64_t move = std::int64_t{p} * 360 * 4096 / 3600;
            RangeBearing back;
            NavMath::FlatRangeBearingTo(shooter->location, meet, back);
            // A pull-back longer than the leg stops at the launch point instead of passing behind
            // it. For p = 50 the move is 20,480. The other branch passes a copy of meet as origin
            // because meet also receives the result.
            if (move >= back.range) meet = shooter->location;
            else NavMath::PlanePointAtRangeBearing(static_cast<std::int32_t>(move), meet, LatLonPoint(meet), back.bearing);
        }
    }
    // Checked on the final aim point, after the pull-back, since that is the leg the torpedo will
    // be given.
    if (w->weaponType == WeaponKind::kTorpedo && !TorpedoLegLegal(*shooter, shooter->location, meet)) {
        rec.quantity = 0;
        return 0;
    }
    PathPoint* path = TwoPointPath(*shooter, shooter->location, fromAlt, meet, toAlt, 1);
    const std::uint8_t launched =
        FireWeapons(c, m, e, designated, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(shooter->sideId), path);
    if (!whole) LowerReadyShots(m, launched);
    return launched;
}

std::uint8_t Mount::FirePointDefense(PointDefenceEngagement& g, std::uint16_t sectorBit)
{
    Mount& m = *this;
    WeaponRec* e = m.FindWeapon(g.record.weaponEntryId);
    if (!e) {
        g.result = 0;
        return 0;
    }
    // Racks get no exception here: ready shots, ready rounds and count limit every kind, and
    // negative counters are raised to 0 shots.
    std::int32_t shots = std::min<std::int32_t>(g.record.quantity, m.readyShots);
    shots = std::min<std::int32_t>(shots, std::min<std::int32_t>(static_cast<std::int8_t>(e->roundsReady), e->count));
    shots = std::max(shots, 0);
    const std::uint32_t slotsBefore = Slots(*e);
    // Called even with 0 shots. The arc test does not stop the call; it is handed on as a flag,
    // and what was used comes back to settle ready shots and free capacity.
    const std::uint8_t used = ResolvePointDefenceFire(g.hits, g.emDecoy, g.acousticDecoy, g.irDecoy, *e, m, g.record.targetId,
                                                      (m.arcs & sectorBit) != 0, static_cast<std::uint8_t>(shots), g.log);
    LowerReadyShots(m, used);
    FreeSlots(m, slotsBefore, *e);
    g.result = used;
    return g.result;
}

