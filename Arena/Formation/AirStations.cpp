// Air stations: finding an aircraft among the group members' entries and launching it to its station,
// and how the aircraft keep station (patrol legs, dips, rejoining the group).
#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Formation/StationSupport.h"
#include "Arena/Formation/StationKinds.h"
#include "Arena/Intercept.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/AircraftLoadouts.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "Math/NavMath.h"
#include "common/RandomGen.h"
#include "Event/DropSonoBuoyEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "Math/Sine.h"
#include "navigation/PathOrders.h"
#include "sensors/SonobuoyLeg.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"

namespace {
using stationsupport::Now;
using stationsupport::PointAt;
using stationsupport::RollWide;
// An entry carrying this mission number is open to every mission.
constexpr std::uint16_t kAnyMission = 1;
constexpr std::uint32_t kDip_s = 300;
constexpr std::uint32_t kSonobuoyLeg_s = 900;  // a group without a path
constexpr double kDipAltitude = 11.0;
// Ranges count 4096 units to the nautical mile, so this is seven miles.
constexpr std::int32_t kRejoinReach = 7 * 4096;
constexpr std::uint8_t kModeRejoined = 9;

std::uint16_t MissionHolding(std::uint16_t sideId, std::uint16_t unitId)
{
    // An unknown side gives 0, which then matches entries whose mission is 0 as well as those open
    // to every mission.
    Side* side = FindSide(sideId);
    return side ? side->operations.MissionOf(unitId) : 0;
}

/// A one-point path to p for the aircraft carrying a manoeuvre request due at `when` (0: on arrival).
void FlyTo(std::uint16_t unitId, const LatLonPoint& p, std::uint32_t when)
{
    PathPoint* point = PointAt(p);
    point->AddEvent(new OSMEvent(unitId, when));
    SetUnitPath(point, unitId);
}

/// Raises v by 10 kt until the intercept of the point moving with the group succeeds; false when v
/// passes `top` (the point stays as it was).
bool MeetMovingPoint(std::int32_t& v, std::int32_t top, const Group& g, const Unit& u, LatLonPoint& p, std::int32_t& t)
{
    // The point is worked out in m and copied to p only on success. On failure v keeps the value
    // that passed the limit: starting at 95 with top 100, only 95 is tried and v ends at 105.
    // Passing the same value for v and top allows exactly one attempt.
    std::int32_t course = 0;
    LatLonPoint m = p;
    const auto groupCourse = static_cast<std::int32_t>(g.GetCourse());
    while (!Intercept(v, p, groupCourse, g.speed, u.location, course, t, m)) {
        v += 10;
        if (v > top) {
            t = 0;
            return false;
        }
    }
    p = m;
    return true;
}
}  // namespace

// ---- finding and launching an aircraft ----

bool StationRecord::IsEntryAvailable(const PlaneRec& e, std::uint16_t missionId)
{
    // The status test needs every bit of 0x107 set; a single missing one rules the entry out.
    return (e.missionId == missionId || e.missionId == kAnyMission) && !e.IsLaunching() &&
           (e.status & PlaneRec::kLaunchPending) == 0 && (e.status & 0x107u) == 0x107u;
}

// Searches one unit's list and returns true only for an exact match of class and loadout, which
// ends the whole search. Anything less is left in best, which the caller passes on to the next
// unit's list, so a substitute found early can still be replaced by a closer match.
bool StationRecord::FindAircraftEntry(PlaneRecList& list, PlaneRec*& best, std::uint16_t cls, std::uint16_t loadout,
                                      std::uint16_t missionId)
{
    const bool cap = kind == kCap || kind == kCapSurface;
    for (PlaneRec* e = list.First(); e; e = PlaneRecList::Next(e)) {
        if (!IsEntryAvailable(*e, missionId)) continue;
        Unit* host = FindUnit(e->hostId);
        if (e->classId == cls) {
            if (e->loadoutId == loadout) {
                best = e;
                return true;
            }
            // The right class with another loadout displaces a substitute class. Among entries of
            // the right class the first one stays, except that for the two CAP kinds a later one
            // takes over if its host can supply the wanted loadout.
            if (!best || best->classId != cls || (cap && CheckLoadoutAvailable(loadout, cls, host))) best = e;
            continue;
        }
        // Another class is considered only while nothing has been found, and it must suit the
        // station's kind. Kinds not tested below accept no substitute class.
        if (best) continue;
        bool serves = false;
        if (kind == kDippingSonar) serves = (e->GetAswCapabilities() & PlaneRec::kAswSonar) != 0;
        else if (kind == kSonoBuoy) serves = (e->GetAswCapabilities() & PlaneRec::kAswSonobuoys) != 0;
        else if (cap) serves = SelectBestLoadout(static_cast<std::uint32_t>(GetLoadoutTargetMask()), e->classId, host) != 0;
        if (serves) best = e;
    }
    return false;
}

// Picks the best aircraft across all group members and asks for the launch of one. True means that
// the request was passed on; LaunchToStation returns nothing, so a split that fails there does not
// show here.
bool StationRecord::AssignAirStationAircraft(std::uint16_t cls, std::uint16_t loadout, std::uint16_t groupId)
{
    Group* g = FindGroup(groupId);
    if (!g) return false;
    const std::uint16_t mission = MissionHolding(g->sideId, groupId);
    PlaneRec* best = nullptr;
    for (Unit* m : g->MemberUnits()) {
        PlaneRecList* list = AircraftListOf(*m);
        if (list && FindAircraftEntry(*list, best, cls, loadout, mission)) break;
    }
    if (!best) {
        // Records on the group that no member had a usable aircraft.
        g->airStationShortage = 1;
        return false;
    }
    Unit* host = FindUnit(best->hostId);
    PlaneRecList* hostList = host ? AircraftListOf(*host) : nullptr;
    if (!hostList) return false;
    const bool cap = kind == kCap || kind == kCapSurface;
    const auto mask = static_cast<std::uint32_t>(GetLoadoutTargetMask());
    std::uint16_t chosen = loadout;
    // The wanted loadout was meant for the wanted class, so a substitute on a non-CAP station gets
    // the best one for its own class. In the other cases the wanted loadout stays if the aircraft
    // already carries it or the host can supply it.
    if (!cap && best->classId != cls) chosen = SelectBestLoadout(mask, best->classId, host);
    else if (best->loadoutId != loadout && !CheckLoadoutAvailable(loadout, best->classId, host))
        chosen = SelectBestLoadout(mask, best->classId, host);
    PlaneRecRef request;
    request.hostId = host->GetId();
    request.entryId = best->GetId();
    request.classId = best->classId;
    request.count = 1;
    request.loadoutId = chosen;
    LaunchToStation(hostList, request);
    return true;
}

void StationRecord::LaunchToStation(PlaneRecList* list, PlaneRecRef& request)
{
    // Separates the requested aircraft from its entry. The entry is then looked up afresh by the
    // id in request, and the station and launch event are attached to that one.
    if (!list || !list->SplitPlaneRec(request, true, 0xFFFF)) return;
    PlaneRec* entry = list->Find(request.entryId);
    if (!entry) return;
    entry->SetStation(this);
    ScheduleEvent(new LaunchAircraftEvent(request.hostId, entry->GetId()));

    Unit* host = FindUnit(request.hostId);
    Group* g = host ? FindGroup(host->groupId) : nullptr;
    if (!g) return;
    const std::uint16_t mission = MissionHolding(g->sideId, host->GetId());
    // The aircraft takes over the mission of the host it leaves from, which can differ from the
    // group's mission used in the search.
    if (mission != entry->missionId) entry->SetMission(mission);

    // An unfilled record is marked itself; otherwise the group's matching record is. Without a
    // match the launch goes ahead unmarked.
    StationRecord* mark = state == kUnfilled ? this : g->FindAirStation(*this);
    if (!mark) return;
    // The list is keyed by id: a record in the group's list leaves it while its id changes.
    bool listed = false;
    for (StationRecord* s = g->airStations.list.First(); s && !listed; s = IDListOf<StationRecord>::Next(s)) listed = s == mark;
    if (listed) g->airStations.list.Remove(mark);
    mark->state = kLaunching;
    // While launching, the record's id is the host's and phase holds the entry's id instead of a
    // patrol leg.
    mark->SetId(request.hostId);
    mark->phase = entry->GetId();
    if (listed) g->airStations.list.Insert(mark);
}

// ---- patrol legs ----

LatLonPoint StationRecord::NextPatrolLegPoint(const Group& g)
{
    // The legs trace a diamond: outer range, right edge, inner range, left edge, for phases 0 to
    // 3. Any other value flies to the outer point and is folded back into 0..3 for the next leg:
    // -1 is followed by 0, and a leftover entry id of 41 by 2.
    const std::int32_t p = phase;
    const std::int32_t mid = StationRange();
    std::int64_t bearing = MidBearing();
    std::int32_t range = outerRange;
    if (p == 1) {
        range = mid;
        bearing = rightBearing;
    } else if (p == 2) {
        range = innerRange;
    } else if (p == 3) {
        range = mid;
        bearing = leftBearing;
    }
    phase = ((p + 1) % 4 + 4) % 4;
    LatLonPoint out = g.location;
    // Station bearings are relative to the threat axis, so the axis is added before wrapping.
    NavMath::PointAtRangeBearing(range, out, g.location, WrapStationBearing(bearing + AxisBearing(g)));
    return out;
}

void AircraftFilledStationRecord::Manoeuvre()
{
    Unit* u = FindStationUnit();
    // An aircraft still flying a path is left alone. Each leg's point carries a request due on
    // arrival, which asks for the next one.
    if (!u || u->path.First()) return;
    const Group* g = FindStationGroup(*u);
    if (!g) return;
    FlyTo(GetId(), NextPatrolLegPoint(*g), 0);
}

void AEWStationRecord::Manoeuvre()
{
    Unit* u = FindStationUnit();
    if (!u || u->path.First()) return;
    const Group* g = FindStationGroup(*u);
    if (!g) return;
    // Uses speed setting 0 unless that is slower than the group, in which case the aircraft would
    // fall behind, and setting 1 is taken.
    const int cls = u->GetMaxSpeedAtAltitude(0, u->altitude, true) < g->speed ? 1 : 0;
    double low = 0, high = 0;
    u->GetPerformanceRange(cls, low, high);
    // The two limits are not assumed to come in order. The aircraft climbs to the larger one but
    // is never sent down to it, and the speeds below are taken at that altitude.
    const double a = std::max(low, high);
    if (u->altitude < a) ScheduleEvent(new SetAltEvent(GetId(), a));
    std::int32_t v = u->GetMaxSpeedAtAltitude(cls, a, true);
    const std::int32_t top = u->GetMaxSpeedAtAltitude(2, a, true);
    LatLonPoint p = NextPatrolLegPoint(*g);
    std::int32_t t = 0;
    if (!MeetMovingPoint(v, top, *g, *u, p, t)) {
        // With no intercept possible, the patrol is reset to restart at the outer point. The
        // aircraft still flies to the leg point, placed as if the group stood still.
        state = kOutOfStation;
        phase = -1;
    }
    if (v != u->speed) ScheduleEvent(new SetSpeedEvent(GetId(), static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF))));
    FlyTo(GetId(), p, 0);
}

// ---- dipping sonar ----

void DippingSonarStationRecord::GetStationPoint(const LatLonPoint& ref, std::int32_t axis, LatLonPoint& out)
{
    // A sector across north has its right edge numerically below its left: from 350 to 10 degrees
    // gives -340, corrected to 20.
    std::int64_t width = static_cast<std::int64_t>(rightBearing) - leftBearing;
    if (width < 0) width += kFullCircle;
    // The bearing is rolled in whole degrees from the left edge, the range in single units from
    // the inner one, so successive dips fall at different spots in the sector.
    const std::int64_t bearing = leftBearing + std::int64_t{kUnitsPerDegree} * RollWide(width / kUnitsPerDegree) + axis;
    const std::int64_t range = innerRange + RollWide(static_cast<std::int64_t>(outerRange) - innerRange);
    out = ref;
    NavMath::PointAtRangeBearing(static_cast<std::int32_t>(range), out, ref, WrapStationBearing(bearing));
}

void DippingSonarStationRecord::Manoeuvre()
{
    Unit* u = FindStationUnit();
    if (!u) return;
    const Group* g = FindStationGroup(*u);
    std::int32_t v = u->GetMaxSpeedAtAltitude(1, u->altitude, true);
    // The old path goes even when there is no group to place a new dip for.
    u->ClearPath();
    if (!g) return;
    LatLonPoint p;
    GetStationPoint(g->location, AxisBearing(*g), p);
    std::int32_t t = 0;
    if (!MeetMovingPoint(v, u->GetMaxSpeedAtAltitude(2, u->altitude, true), *g, *u, p, t)) {
        state = kOutOfStation;
        phase = -1;
    }
    if (v != u->speed) ScheduleEvent(new SetSpeedEvent(GetId(), static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF))));
    PathPoint* point = PointAt(p);
    // The next request is timed from arrival, not from now: with 600 seconds of flight it comes
    // due after 900. If the intercept failed, t is 0 and only the 300 seconds remain.
    point->AddEvent(new OSMEvent(GetId(), Now() + static_cast<std::uint32_t>(std::max(t, 0)) + kDip_s));
    // Stopping and descending hang on the path point, so they take effect at the dip position and
    // not during the flight there.
    point->AddEvent(new SetSpeedEvent(GetId(), 0));
    if (u->altitude > kDipAltitude) point->AddEvent(new SetAltEvent(GetId(), kDipAltitude));
    SetUnitPath(point, GetId());
}

// ---- sonobuoy legs ----

std::int32_t SonoBuoyStationRecord::SonobuoyLegPoints(LatLonPoint& left, LatLonPoint& right, const LatLonPoint& at,
                                                      std::int32_t axis) const
{
    const std::int64_t mid = MidBearing();
    // Brings the middle bearing into 0..359 whole degrees, so -10 becomes 350 and counts as ahead.
    const std::int64_t degrees = ((mid % kFullCircle) + kFullCircle) % kFullCircle / kUnitsPerDegree;
    std::int32_t range = outerRange;
    std::int64_t length = static_cast<std::int64_t>(outerRange) - innerRange;
    // Behind the group the leg lies at the inner range. Ahead and behind, the length is the depth
    // of the sector.
    if (degrees >= 135 && degrees <= 225) {
        range = innerRange;
    } else if (degrees >= 45 && degrees < 315) {
        // On the flanks the length is the chord between the sector's edges, twice the outer range
        // times the sine of half its width; the shift removes the sine's fixed-point scale. A
        // half-width of 30 degrees gives a length equal to the outer range.
        const std::int64_t half = FixedSine(static_cast<std::int64_t>(rightBearing) - mid);
        length = std::llabs(2 * std::int64_t{outerRange} * half >> 23);
    }
    left = at;
    right = at;
    NavMath::PointAtRangeBearing(range, left, at, WrapStationBearing(std::int64_t{leftBearing} + axis));
    NavMath::PointAtRangeBearing(range, right, at, WrapStationBearing(std::int64_t{rightBearing} + axis));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX));
}

void SonoBuoyStationRecord::KeepStation()
{
    // Set before the checks, so the record counts as in station even when no unit is found.
    state = kInStation;
    Unit* u = FindStationUnit();
    if (!u || aircraftStation == 0) return;
    Group* g = FindStationGroup(*u);
    if (!g || u->path.First()) return;
    // A new manoeuvre is asked for only when the path has run out and the aircraft has left its
    // sector.
    if (StationRecord::CheckOnStation(g->location, AxisBearing(*g))) return;
    RequestOsmNow();
}

void SonoBuoyStationRecord::Manoeuvre()
{
    Unit* u = FindStationUnit();
    Group* g = u ? FindStationGroup(*u) : nullptr;
    if (!g || aircraftStation != 1) return;
    // With no buoys left a relief is requested. The aircraft goes home at once only if it is off
    // station; on station it stays.
    if (FindAnySonobuoy(*u, nullptr, nullptr) == 0) {
        RequestRelief();
        if (!StationRecord::CheckOnStation(g->location, AxisBearing(*g)))
            if (const std::uint16_t home = u->GetHomeUnitId()) ScheduleEvent(new LandAircraftEvent(GetId(), home));
        return;
    }
    std::int32_t v = u->GetMaxSpeedAtAltitude(1, u->altitude, true);
    LatLonPoint left, right;
    const std::int32_t length = SonobuoyLegPoints(left, right, g->location, AxisBearing(*g));
    // A group without a path counts as stopped and gets the fixed leg time, which also avoids a
    // division by zero. For a moving group, a length of 40960 units (ten miles) at 20 kt gives
    // 3600 * 10 / 20 = 1800 seconds.
    const std::int32_t groupSpeed = g->path.First() ? g->speed.Get() : 0;
    if (groupSpeed >= v) v = u->GetMaxSpeedAtAltitude(2, u->altitude, true);
    // The leg lasts as long as the group takes to cover its length.
    const std::uint32_t legTime = groupSpeed == 0 ? kSonobuoyLeg_s
                                                  : static_cast<std::uint32_t>(std::max<std::int64_t>(
                                                        1, std::int64_t{3600} * length / 4096 / groupSpeed));
    RangeBearing leg;
    NavMath::RangeAndBearing(left, right, leg);
    LatLonPoint start = left;
    std::int32_t t = 0;
    // The speed is fixed here, so there is one attempt; if it fails the leg starts at the left
    // point as it lies now.
    if (!MeetMovingPoint(v, v, *g, *u, start, t)) start = left;
    LatLonPoint far = start, middle = start;
    // Far and middle points are measured from the shifted start, so the leg keeps its length and
    // direction while moving with the group.
    NavMath::PointAtRangeBearing(leg.range, far, start, leg.bearing);
    NavMath::PointAtRangeBearing(leg.range / 2, middle, start, leg.bearing);
    PathPoint* first = PointAt(start);
    LinkedList<PathPoint>::AppendChain(PointAt(far), first);
    PathPoint* mid = PointAt(middle);
    mid->AddEvent(new SetSpeedEvent(GetId(), u->GetMaxSpeedAtAltitude(0, u->altitude, true)));
    // The middle point is attached through first->Next(), so the far point has to be in the chain
    // already.
    LinkedList<PathPoint>::AppendChain(mid, first->Next());
    ScheduleEvent(new SetSpeedEvent(GetId(), static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF))));
    PathPoint* path = CreateSonobuoyLeg(first, GetId(), 0);
    ScheduleEvent(new OSMEvent(GetId(), Now() + static_cast<std::uint32_t>(std::max(t, 0)) + legTime));
    SetUnitPath(path, GetId());
}

// ---- an aircraft member rejoining its group ----

void AirInterceptStationRecord::RequestManoeuvre()
{
    RequestOsmNow();
    if (Unit* u = FindStationUnit()) u->ClearPath();
}

void AirInterceptStationRecord::Rejoin()
{
    Unit* u = FindStationUnit();
    Group* g = u ? FindStationGroup(*u) : nullptr;
    if (!g) return;
    // Close enough, the aircraft is handed back to the formation. Farther out it flies to where
    // the group is now, and the event on that point triggers the next check.
    if (NavMath::RangeFromTo(g->location, u->location) <= kRejoinReach) {
        g->SetMemberMode(GetId(), kModeRejoined);
        g->UpdateFormation(0);
        return;
    }
    PathPoint* point = PointAt(g->location);
    point->AddEvent(new KeepStationEvent(GetId(), 0));
    SetUnitPath(point, GetId());
    if (g->altitude != u->altitude) ScheduleEvent(new SetAltEvent(GetId(), g->altitude));
}

// ---- an aircraft member staying with its air group ----

void AirStationRecord::RequestManoeuvre()
{
    Unit* u = FindStationUnit();
    if (!u) return;
    u->ClearPath();
    Unit* group = u->groupId != 0 ? FindUnit(u->groupId) : nullptr;
    // Calls the manoeuvre directly on the record the group holds for this aircraft, with no event
    // in between.
    if (StationRecord* s = group ? group->FindMemberStation(GetId()) : nullptr) s->Manoeuvre();
}

void AirStationRecord::KeepStation()
{
    Unit* u = FindStationUnit();
    const Group* g = u ? FindStationGroup(*u) : nullptr;
    if (!g) return;
    // Puts the aircraft exactly on the group's position; Manoeuvre compares the two for equality.
    if (u->location != g->location) u->SetLocation(g->location);
    state = kInStation;
    RequestOsmNow();
}

void AirStationRecord::Manoeuvre()
{
    Unit* u = FindStationUnit();
    if (!u) return;
    if (PathPoint* last = u->path.Last()) {
        // A path still being flown is not replaced: the request goes on its last point and comes
        // due there.
        last->AddEvent(new OSMEvent(GetId(), 0));
        return;
    }
    Group* g = FindStationGroup(*u);
    if (!g) return;
    if (g->TypeLetter() == 'A') {
        const auto* air = dynamic_cast<const AirGroup*>(g);
        if ((air && (air->airFlags & AirGroup::kLaunching)) || g->GetPropulsionSetting() == throttle::kIdle) {
            // While the air group is launching or idling there is nothing to follow, so the
            // request is repeated a second later.
            ScheduleEvent(new OSMEvent(GetId(), Now() + 1));
            return;
        }
    }
    PathPoint* path = nullptr;
    if (const PathPoint* lead = g->path.First(); lead && state == kInStation && g->StationSpeedMargin() == 0) {
        // In station with no speed margin, the aircraft flies its own copy of the group's path,
        // and its speed is raised to the group's if lower.
        path = new PathPoint(lead);
        if (u->speed < g->speed) ScheduleEvent(new SetSpeedEvent(GetId(), g->speed));
    } else if (u->location == g->location) {
        // Already at the group's position, so no path is needed, only a station event a second
        // from now.
        ScheduleEvent(new StationEvent(GetId(), Now() + 1));
        return;
    } else {
        path = PointAt(g->location);
        path->SetAltitude(g->altitude);
        path->AddEvent(new StationEvent(GetId(), 0));
    }
    // Setting the path can lower the speed; the earlier value is put back so that the aircraft
    // does not drop behind.
    const std::uint16_t before = u->speed;
    SetUnitPath(path, GetId());
    if (u->speed < before) u->SetSpeed(before, u->altitude, true);
}
