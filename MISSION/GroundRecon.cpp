// Ground reconnaissance: one aircraft at a time flies to just short of the next point at its ready
// altitude, then over the points at its standard altitude, and home when the chain is done; land
// targets found in the zone are investigated rather than attacked.
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/ZonedMission.h"
#include "Math/NavMath.h"
#include "gameui/Game2UI.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::int32_t kNm = 4096;
// In multiples of kNm these are about 39.9, exactly 120 and about 40.1. kShortOfPoint must stay
// below the 40 * kNm test in StepJoinMission: an aircraft stopped at that distance then passes the
// test on its next step instead of being sent on another short hop.
constexpr std::int32_t kShortOfPoint = 163431, kLegFar = 491520, kTransitLeg = 164249;
constexpr std::uint16_t kTaskInvestigate = 5, kTaskSearch = 8, kTaskIdentify = 17;

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }

PathPoint* PointWithStep(const LatLonPoint& at, std::uint16_t unitId)
{
    auto* point = new PathPoint();
    point->SetLocation(at);
    point->AddEvent(new MissionManeuverEvent(unitId));
    return point;
}
}  // namespace

bool GroundReconRec::IsValid()
{
    if (zonePoints.Count() > 1) return true;
    PostMissionStaffMessage(Text(kInvalidStartText, "Ground reconnaissance ") + Name() + Text(kInvalidMiddleText, ": ") +
                            "This mission requires at least 2 reference points.");
    return false;
}

void GroundReconRec::BuildDescription()
{
    std::string text = Text(kDescriptionText, "Ground Reconnaissance");
    bool first = true;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        text += first ? Text(kFirstPointText, ": ") : Text(kNextPointText, ", ");
        text += std::to_string(e->GetId());
        first = false;
    }
    description = text;
}

bool GroundReconRec::AcceptsUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u) return false;
    switch (u->TypeLetter()) {
    case 'B': case 'F': case 'G': case 'g': case 'L': case 'S': case 'U': return false;
    default: return true;
    }
}

void GroundReconRec::SetAircraftTargetRole(Unit& u, std::uint32_t) { u.SetAttackRole(0x40000000); }

// Refills just an empty list, so a chain broken off half way is continued by the next aircraft
// rather than restarted. The steps call it before sending an aircraft home, which leaves a full
// chain for the next sortie once this one is flown.
void GroundReconRec::RefillUnvisited()
{
    if (unvisitedPoints.Count() == 0) unvisitedPoints.CopyIds(zonePoints);
}

void GroundReconRec::ReturnPlaneToHost(Unit& u)
{
    if (u.TypeLetter() != 'P') return;
    u.EndFastUpdate();
    // An aircraft's home is its home base: the unit-level answer is 0 for aircraft, and a landing on 0
    // would clear the home base and leave it flying until dry.
    const auto* plane = dynamic_cast<const Plane*>(&u);
    ScheduleEvent(new LandAircraftEvent(u.GetId(), plane ? plane->homeBaseId.Get() : u.GetHomeUnitId()));
}

// Runs in two modes. While a path exists it just keeps the speed up and makes sure the last point
// will call the next step. Without a path it picks a zone point and either orders a transit to
// just short of it or, when near enough, passes the aircraft on to StepAwaitTask through the
// awaiting task.
void GroundReconRec::StepJoinMission(Unit& u, Rec& rec)
{
    u.BeginFastUpdate();
    const double altitude = GetReadyAltitude(u);
    if (PathPoint* first = u.path.First()) {
        const std::int32_t ready = GetReadyThrottle(u);
        if (u.speed < ready) SetUnitThrottle(ready, u, u.GetId(), altitude);
        PathPoint* last = PathPoint::GetLast(first);
        bool armed = false;
        // The step can run several times on one path, so an event already on the last point is
        // looked for first; adding one each time would trigger repeated steps on arrival.
        for (GameEvent* e = last->events.First(); e; e = e->Next())
            if (e->GetType() == Code(EventType::MissionManeuver)) armed = true;
        if (!armed) last->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (const ReferencePoint* g = FindZonePoint(rec.zoneWaypoint)) {
        p = g->location;
    } else {
        // The point taken becomes the current waypoint and leaves the unvisited list, so another
        // aircraft does not draw it again before a refill. GetRejoinPoint then fills p, and its
        // failure sends the aircraft home.
        if (IDRec* next = unvisitedPoints.First()) {
            rec.zoneWaypoint = next->GetId();
            unvisitedPoints.Erase(next);
        }
        if (!GetRejoinPoint(rec, u.location, kNm, p)) {
            RefillUnvisited();
            ReturnPlaneToHost(u);
            return;
        }
    }
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, p, rb);
    // At 60 * kNm, 245760, the goal lies 82329 ahead and leaves 163431 to go, under the limit of
    // 163840. The following step then finds no path and falls through to the awaiting task.
    if (rb.range > 40 * kNm) {
        LatLonPoint goal;
        NavMath::PointAtRangeBearing(rb.range - kShortOfPoint, goal, u.location, rb.bearing);
        SetUnitPath(PointWithStep(goal, u.GetId()), u.GetId());
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        SetUnitThrottle(GetReadyThrottle(u), u, u.GetId(), altitude);
        return;
    }
    rec.task = Rec::kTaskAwaiting;
    StepLater(u.GetId(), 0);
}

// Flies the chain point by point at standard altitude. Legs up to kLegFar go straight to the next
// point; a longer one is broken by a transit at ready altitude and handed back to StepJoinMission.
void GroundReconRec::StepAwaitTask(Unit& u, Rec& rec)
{
    const double altitude = GetStandardAltitude(u, rec);
    if (PathPoint* point = u.path.First()) {
        SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
        point->AddEvent(new MissionManeuverEvent(u.GetId()));
        return;
    }
    StartUnitEmissions(rec);
    const std::uint16_t current = rec.zoneWaypoint;
    // The current point is removed before GetRejoinPoint runs and put back below if the call
    // leaves it current. If the call moves on to another point, the removal stands and the old
    // point counts as visited.
    const bool takenOut = current != 0 && unvisitedPoints.Find(current) != nullptr;
    if (takenOut) unvisitedPoints.Erase(unvisitedPoints.Find(current));
    LatLonPoint p;
    if (!GetRejoinPoint(rec, u.location, kNm, p)) {
        RefillUnvisited();
        ReturnPlaneToHost(u);
        return;
    }
    // A point still current was not flown over yet: it stays unvisited.
    if (takenOut && rec.zoneWaypoint == current && !unvisitedPoints.Find(current)) unvisitedPoints.Insert(std::make_unique<IDRec>(current));
    const std::int32_t d = NavMath::RangeFromTo(p, u.location);
    if (d <= kLegFar) {
        SetUnitPath(PointWithStep(p, u.GetId()), u.GetId());
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        SetUnitThrottle(GetStandardThrottle(u), u, u.GetId(), altitude);
        return;
    }
    // Far: back to the ready altitude and speed for the transit, then rejoin through task 0.
    u.EndFastUpdate();
    LatLonPoint q;
    // A point 150 * kNm away gets a transit of about 40.1 and is then some 109.9 off, so
    // StepJoinMission brings the aircraft to about 39.9 from it before the standard leg starts.
    NavMath::PointAtRangeBearing(kTransitLeg, q, u.location, NavMath::BearingFromTo(u.location, p));
    auto* point = new PathPoint();
    point->SetLocation(q);
    const double ready = GetReadyAltitude(u);
    point->AddEvent(new SetAltEvent(u.GetId(), ready));
    point->AddEvent(new SetSpeedEvent(u.GetId(), u.GetMaxSpeedAtAltitude(GetReadyThrottle(u), ready, false)));
    point->AddEvent(new MissionManeuverEvent(u.GetId()));
    rec.task = Rec::kTaskJoin;
    SetUnitPath(point, u.GetId());
}

void GroundReconRec::EndTask(Rec& rec)
{
    if (flags & kEnded) return;
    rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
    StepLater(rec.UnitId(), ExecutionUnit());
}

// For tasks 0, 1, 6 and 11 an unreachable point is skipped in zone order, not through the
// unvisited list; after the last point, or with none held, the aircraft goes home. The other tasks
// get a shorter path, half way toward the rejoin point.
void GroundReconRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    switch (rec.task.Get()) {
    case 0: case 1: case 6: case 11: {
        IDRec* held = zonePoints.Find(rec.zoneWaypoint);
        if (IDRec* next = held ? IDRecList::Next(held) : nullptr) {
            rec.zoneWaypoint = next->GetId();
            StepUnit(rec.UnitId());
        } else if (u) {
            ReturnPlaneToHost(*u);
        }
        return;
    }
    default: break;
    }
    if (!u) return;
    const Arena* world = CurrentWorld();
    const std::int32_t range = world && world->GetTimeCompression() > 60 ? 2 * kNm : kNm;
    LatLonPoint p;
    if (!GetRejoinPoint(rec, u->location, range, p)) return;
    LatLonPoint goal;
    PointPartway(5, 10, p, u->location, goal);
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), u->altitude);
    auto* point = new PathPoint();
    point->SetLocation(goal.IsValid() ? goal : p);
    SetUnitPath(point, u->GetId());
}

void GroundReconRec::BeforeStep(Unit& u)
{
    // Only aircraft fly the sorties; the player's other units are handed back to NoMission.
    if (!IsAir(u)) AssignUnitToMission(u.GetId(), OperationsManager::kNoMission, true);
}

// Identification is chosen for an area contact less than kNm away that cannot be engaged; a
// missing contact, a contact with no area and the remaining cases get task 2.
std::uint16_t GroundReconRec::ChooseTaskOnArrival(Unit& u, Contact* contact, const LatLonPoint& aim)
{
    if (!contact || !contact->Area()) return 2;
    if (NavMath::RangeFromTo(u.location, aim) < kNm && !IsContactEngageable(*contact)) return kTaskIdentify;
    return 2;
}

// A contact in the MissionTargetConcern mask matters just as long as something about it is open:
// it is an area, its side is unknown or it has no track number. Once these are settled it is
// dropped here without asking the base class, which judges the categories outside the mask.
bool GroundReconRec::IsTargetOfConcern(Contact& contact, Network& network, bool)
{
    if (IsContactDestroyed(contact)) return false;
    if (static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category)
        return contact.Area() || !(contact.detectionFlags & Contact::kSideKnown) || contact.TrackNumber() == 0;
    return MissionRec::IsTargetOfConcern(contact, network, false);
}

// Contacts in kGroundMask are investigated or ignored, never engaged. For the others the base
// answer stands, except that an engagement of category bit 0x8 is turned into ignoring.
std::uint8_t GroundReconRec::ClassifyContact(Contact& contact, Network& network)
{
    if (contact.category & kGroundMask) return IsTargetOfConcern(contact, network, false) ? kInvestigate : kIgnore;
    const std::uint8_t base = MissionRec::ClassifyContact(contact, network);
    return base == kEngage && (contact.category & 0x8) ? std::uint8_t{kIgnore} : base;
}

// Running tasks are put right before the contact is sorted again, so members do not keep working
// on an outdated picture. The sorting feeds three lists: candidateTargets for engagement,
// engagedTargets for investigation and watchedTargets for evasion.
void GroundReconRec::EvaluateContact(Network& network, Contact& contact)
{
    if (contact.missionTargeted != 0 && contact.changeFlags != 0) ReevaluateContactTasks(contact);
    if (contact.missionTargeted != 0 && (contact.changeFlags & 0x384)) RestepOnContactChange(network, contact);
    switch (ClassifyContact(contact, network)) {
    case kEngage:
        SetReengageTime(contact, kEngage);
        InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    case kInvestigate:
        SetReengageTime(contact, kInvestigate);
        if ((contact.missionTargeted & 0x3) == 0) InsertTargetByPriority(MakeTargetRecord(contact), engagedTargets);
        break;
    case kEvade:
        SetReengageTime(contact, kEvade);
        InsertTargetByPriority(MakeTargetRecord(contact), watchedTargets);
        if (contact.category & 0x2808) InsertTargetByPriority(MakeTargetRecord(contact), candidateTargets);
        break;
    default: SetReengageTime(contact, kIgnore); break;
    }
}

// Applies the same three open questions as IsTargetOfConcern: while one remains the task goes on,
// and when all are settled or the contact is destroyed the member returns to awaiting.
std::uint16_t GroundReconRec::ChooseInvestigateTask(Contact* contact)
{
    if (!contact) return Rec::kTaskAwaiting;
    if (!IsContactDestroyed(*contact) &&
        (!(contact->detectionFlags & Contact::kSideKnown) || contact->TrackNumber() == 0 || contact->Area()))
        return kTaskInvestigate;
    contact->missionTargeted.ClearBits(static_cast<std::uint8_t>(~GetClaimBit()));
    return Rec::kTaskAwaiting;
}

void GroundReconRec::ReevaluateContactTasks(Contact& contact)
{
    // Ids are gathered first and each record is looked up again, so that changing a task or
    // scheduling a step does not depend on the unit list staying as it was.
    std::vector<std::uint16_t> ids;
    for (Rec* r = units.First(); r; r = MissionUnitRecList::Next(r))
        if (r->taskTarget == contact.GetId() && (r->task == kTaskInvestigate || r->task == kTaskSearch)) ids.push_back(r->UnitId());
    for (const std::uint16_t unitId : ids) {
        Rec* rec = units.Find(unitId);
        if (!rec) continue;
        const std::uint16_t next = rec->task == kTaskInvestigate ? ChooseInvestigateTask(&contact) : ChooseSearchTask(&contact);
        if (next == rec->task) continue;
        if (next == kTaskInvestigate || next == kTaskSearch) rec->ChangeTask(next, contact.category, contact.GetId());
        else rec->ChangeTask(Rec::kTaskAwaiting, 0, 0);
        // StepJoinMission and StepAwaitTask choose a new goal just when the path is empty, so the
        // old path has to go before the step.
        if (Unit* u = FindUnit(unitId)) u->ClearPath();
        StepLater(unitId, 0);
    }
}

void GroundReconRec::UpdateNetworkTasks(Network& network)
{
    if (engagedTargets.empty()) return;
    investigators.clear();
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (!u || u->networkId != network.GetId() || rec->isGroup) continue;
        if (rec->task == Rec::kTaskJoin || rec->task == Rec::kTaskAwaiting) investigators.push_back(rec->UnitId());
    }
    for (const TargetUnitRec& target : std::vector<TargetUnitRec>(engagedTargets)) {
        if (investigators.empty()) break;
        Contact* contact = network.FindContact(target.targetId);
        // Facilities are identified at any range, so a facility's side is always known: asking for an
        // unknown side would leave every one of them unvisited. No track number and no area is enough.
        if (!contact || (contact->missionTargeted & GetClaimBit()) || contact->TrackNumber() != 0 || contact->Area() ||
            contact->typeLetter != 'F' || !ZoneContains(contact->location))
            continue;
        AssignInvestigator(*contact);
    }
    investigators.clear();
}

// Keeps one sortie in the air: a 'P' member not yet returning or a reference in its launch blocks
// another. An aircraft on its way home does not count, so its successor can start before it lands.
void GroundReconRec::LaunchAircraft()
{
    if (flags & kLaunchHold) return;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        const Unit* u = FindUnit(rec->UnitId());
        if (u && u->TypeLetter() == 'P' && rec->task != Rec::kTaskReturnToBase) return;  // a sortie is flying
    }
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
        if ((ref->status & 0x2000) || ref->launchState == PlaneRecRef::kLaunchOrdered) return;  // one is taking off
    // Each launch marks its reference launching, so this ends after one aircraft.
    if (LaunchLongestRange()) LaunchAircraft();
}

bool GroundReconRec::LaunchLongestRange()
{
    PlaneRecRef* best = nullptr;
    std::uint16_t bestRange = 0;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        if (ref->launchState != PlaneRecRef::kIdle || (ref->status & 0x10F) != 0x10F) continue;
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        const PlaneRec* entry = list ? list->Find(ref->entryId) : nullptr;
        if (!entry) continue;
        const std::uint16_t range = entry->GetRange();
        // The strict comparison keeps the first of equal ranges, and the test for no best yet lets
        // a range of 0 be chosen.
        if (!best || range > bestRange) {
            best = ref;
            bestRange = range;
        }
    }
    return best && LaunchPlanes(*best, 1, 1);
}
