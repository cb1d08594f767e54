// The patrol's member steps (patrolling, drift and comm legs, sonobuoy lines, waiting) and its
// contact rules (concern by the zone box, classification by the patrol's own type).
#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/MissionEvents.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/ZonedMission.h"
#include "Math/NavMath.h"
#include "gameui/PathOrders.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::int32_t kNm = 4096;
constexpr std::uint16_t kTaskDrift = 4, kTaskSonobuoys = 14, kTaskWaiting = 15, kTaskComm = 20, kTaskSonarSearch = 25,
                        kTaskSearch = 8;

bool IsAir(const Unit& u) { return u.TypeLetter() == 'P' || u.TypeLetter() == 'A'; }
bool IsSub(const Unit& u) { return u.TypeLetter() == 'U'; }
}  // namespace

std::int32_t PatrolMissionRec::ArrivalRange(const Unit& u)
{
    return std::max<std::int32_t>(kNm, static_cast<std::int32_t>(u.speed) * kNm / 60);
}

bool PatrolMissionRec::StepFrame(Unit& u, Rec&, double altitude, std::int32_t throttle, std::uint32_t delay_s)
{
    if (u.Flags() & Unit::kFlagPathPending) return false;
    if (PathPoint* point = u.path.First()) {
        if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
        SetUnitThrottle(throttle, u, u.GetId(), altitude);
        auto* step = new MissionManeuverEvent(u.GetId());
        // On a path point the time is the wait after arrival.
        step->SetTime(delay_s);
        point->AddEvent(step);
        return false;
    }
    return true;
}

void PatrolMissionRec::SendUnitTo(Unit& u, const LatLonPoint& p, double altitude)
{
    auto* point = new PathPoint();
    point->SetLocation(p);
    SetUnitPath(point, u.GetId());
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
}

void PatrolMissionRec::StepAwaitTask(Unit& u, Rec& rec)
{
    const double altitude = GetStandardAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetStandardThrottle(u))) return;
    StartUnitEmissions(rec);
    RefreshUnitNetwork(u.GetId());
    if (rec.task != Rec::kTaskJoin && rec.task != Rec::kTaskAwaiting) return;
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    const bool inZone = ZoneContains(p);
    if (inZone) {
        const std::int32_t base = std::min(IntegerParameter("Mission_NavPointBaseStandard", 20), 100);
        const std::int32_t variance = IntegerParameter("Mission_NavPointVarianceStandard", 80);
        LatLonPoint partway;
        PointPartway(base, std::min(variance, 100 - base), p, u.location, partway);
        if (partway.IsValid()) p = partway;
    }
    SendUnitTo(u, p, altitude);
    if (createCode == 3) {
        if (IsAir(u)) {
            if (inZone) rec.task = kTaskSonobuoys;
        } else {
            rec.task = kTaskDrift;
        }
    } else if (IsSub(u)) {
        rec.task = kTaskDrift;
    }
}

void PatrolMissionRec::StepLeg(Unit& u, Rec& rec, std::int32_t base, std::int32_t variance, std::uint16_t nextTask)
{
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    LatLonPoint partway;
    PointPartway(base, variance, p, u.location, partway);
    if (partway.IsValid()) p = partway;
    SendUnitTo(u, p, u.GetOrderedAltitude());
    rec.task = nextTask;
}

void PatrolMissionRec::StepDriftLeg(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u))) return;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    StepLeg(u, rec, 20, 80, IsSub(u) ? kTaskComm : Rec::kTaskAwaiting);
}

void PatrolMissionRec::StepCommLeg(Unit& u, Rec& rec)
{
    const double altitude = GetCommAltitude(u);
    if (!StepFrame(u, rec, altitude, GetCommThrottle(u))) return;
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    StepLeg(u, rec, 5, 10, Rec::kTaskAwaiting);
}

void PatrolMissionRec::StepDropSonobuoyLine(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u))) return;
    StartUnitEmissions(rec);
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u.location, ArrivalRange(u), p)) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    RangeBearing rb;
    NavMath::RangeAndBearing(u.location, p, rb);
    if (rb.range > 30 * kNm) NavMath::PointAtRangeBearing(30 * kNm, p, u.location, rb.bearing);
    SendUnitTo(u, p, altitude);
    if (CheckUnitPath(u, u.path.First())) DeploySearchSonar(false, u);
    rec.task = kTaskWaiting;
}

void PatrolMissionRec::StepWaiting(Unit& u, Rec& rec)
{
    const double altitude = GetInterceptAltitude(u, rec);
    const bool waiting = rec.task == kTaskWaiting;
    if (!StepFrame(u, rec, altitude, GetDriftThrottle(u), waiting ? 1800 : 120)) return;
    StartUnitEmissions(rec);
    if (u.GetOrderedAltitude() != altitude) SetUnitAltitude(u, altitude);
    rec.task = waiting ? Rec::kTaskAwaiting : kTaskSearch;
    StepLater(u.GetId(), 0);
}

void PatrolMissionRec::StepSonarSearch(Unit& u, Rec& rec) { StepWaiting(u, rec); }

void PatrolMissionRec::StepJoinMission(Unit& u, Rec& rec)
{
    const double altitude = GetReadyAltitude(u);
    if (!StepFrame(u, rec, altitude, GetReadyThrottle(u))) return;
    if (ZoneContains(u.location)) {
        if (rec.task != Rec::kTaskNone) rec.ChangeTask(Rec::kTaskAwaiting, 0, 0);
        StepLater(u.GetId(), 0);
        return;
    }
    StartUnitEmissions(rec);
    const std::uint16_t nearest = NearestZonePoint(u.location);
    const ReferencePoint* p = nearest ? FindZonePoint(nearest) : nullptr;
    if (!p) {
        if ((flags & kEnded) == 0) StepLater(u.GetId(), ExecutionUnit());
        return;
    }
    SendUnitTo(u, p->location, altitude);
    rec.task = Rec::kTaskAwaiting;
}

void PatrolMissionRec::EndTask(Rec& rec)
{
    switch (rec.task.Get()) {
    case 9: case 11: case 17: case 25: case 26: rec.ChangeTask(rec.task, rec.taskData, rec.taskTarget); break;
    case Rec::kTaskNone: break;
    default: rec.ChangeTask(Rec::kTaskAwaiting, 0, 0); break;
    }
    if ((flags & kEnded) == 0) StepLater(rec.UnitId(), ExecutionUnit());
}

void PatrolMissionRec::PathRequestFailed(Rec& rec)
{
    Unit* u = FindUnit(rec.UnitId());
    if (!u) return;
    LatLonPoint p;
    if (!SelectZoneWaypoint(rec, u->location, kNm, p)) return;
    LatLonPoint partway;
    PointPartway(5, 10, p, u->location, partway);
    if (partway.IsValid()) p = partway;
    const double altitude = GetStandardAltitude(*u, rec);
    if (u->GetOrderedAltitude() != altitude) SetUnitAltitude(*u, altitude);
    SetUnitThrottle(GetStandardThrottle(*u), *u, u->GetId(), u->GetAltitude());
    SendUnitTo(*u, p, altitude);
}

// ---- Contacts ---------------------------------------------------------------------------------------

bool PatrolMissionRec::IsAttackableType(Contact& contact) { return (contact.category & targetTypes) != 0; }

bool PatrolMissionRec::IsTargetOfConcern(Contact& contact, Network& network, bool orderIllumination)
{
    if (IsContactLost(contact)) return false;
    if ((static_cast<std::uint32_t>(IntegerParameter("MissionTargetConcern", 0)) & contact.category) == 0) return false;
    if (ZoneContains(contact.location)) return true;
    if (GetMissionRules().patrolRestricted) return false;
    if (MissionRec::IsTargetOfConcern(contact, network, orderIllumination)) return true;
    for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (rec->taskTarget == contact.GetId()) return true;
    return false;
}

std::uint8_t PatrolMissionRec::ClassifyContact(Contact& contact, Network& network)
{
    const bool concern = IsTargetOfConcern(contact, network, false);
    if (!concern || (contact.category & targetTypes) == 0) return kIgnore;
    const bool sideKnown = (contact.detectionFlags & Contact::kSideKnown) != 0;
    if (sideKnown && !contact.markedHostile && (!side || side->GetPosture(contact.side) != 1)) return kIgnore;
    const std::uint32_t own = MaskOfCode(createCode);
    if (own && (contact.category & own)) return IsContactEngageable(contact) ? kEngage : kInvestigate;
    return MissionRec::ClassifyContact(contact, network);
}
