/*
 * Works out where units of the different station kinds should be, whether they count as in
 * station, and how they get there. A manoeuvre starts with BeginManoeuvre, picks a point of the
 * sector relative to the moving group, solves an intercept for it, checks that the leg is legal,
 * and then sets a path and queues speed and follow-up events. Those events bring the unit back for
 * its next manoeuvre. The phase field carries the state between calls: a corner number for random
 * stations, and for sprint and drift a negative value while the unit must first be found in
 * station.
 */
#include "Arena/Formation/StationKinds.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Formation/StationSupport.h"
#include "Arena/Formation/StationTexts.h"
#include "Arena/Intercept.h"
#include "Math/NavMath.h"
#include "Math/Sine.h"
#include "common/RandomGen.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/Navigate.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"

namespace {
using stationsupport::Now;
using stationsupport::PointAt;
using stationsupport::RollWide;
constexpr std::int32_t kDeg = kUnitsPerDegree;
constexpr std::uint32_t kRetryDelay = 300;
constexpr std::uint32_t kStationRecheck = 15;
constexpr std::uint32_t kLongestDrift = 3600;

/// The unit lies within reach of the reference ('I'), else 'O'.
bool WithinRange(StationRecord& s, const Unit* u, const LatLonPoint& ref, std::int32_t reach)
{
    // Without a unit the state is left as it was.
    if (!u) return false;
    const bool in = NavMath::RangeFromTo(ref, u->location) <= reach;
    s.state = in ? StationRecord::kInStation : StationRecord::kOutOfStation;
    return in;
}
}  // namespace

// ---- fixed and replenishment ----

void InPlaceStationRecord::GetStationPoint(const LatLonPoint&, std::int32_t, LatLonPoint& out)
{
    // The reference is ignored, so the station travels with the unit; a missing unit gives an
    // invalid point.
    if (const Unit* u = FindStationUnit()) out = u->location;
    else out.SetInvalid();
}

bool InPlaceStationRecord::CheckOnStation(const LatLonPoint&, std::int32_t)
{
    state = kInStation;
    return true;
}

// ---- random ----

void RandomStationRecord::GetStationPoint(const LatLonPoint& ref, std::int32_t axis, LatLonPoint& out)
{
    // Starts as the inner right corner, which phase 3 keeps; the other phases replace one or both
    // values.
    std::int32_t range = innerRange, bearing = rightBearing;
    switch (phase.Get()) {
    case 0: range = outerRange; break;
    case 1: range = outerRange; bearing = leftBearing; break;
    case 2: bearing = leftBearing; break;
    default: break;
    }
    out = ref;
    // Added in 64 bits so that the sum cannot overflow before it is wrapped.
    NavMath::PointAtRangeBearing(range, out, ref, WrapStationBearing(static_cast<std::int64_t>(bearing) + axis));
}

bool RandomStationRecord::CheckOnStation(const LatLonPoint& ref, std::int32_t axis)
{
    // A negative phase names no corner, so the ordinary sector test decides; with a corner chosen
    // the unit counts as in station even on its way.
    if (phase < 0) return PlainCheckOnStation(ref, axis);
    state = kInStation;
    return true;
}


void RandomStationRecord::Manoeuvre()
{
    Unit* u = nullptr;
    Group* g = BeginManoeuvre(u);
    if (!g) return;
    const LatLonPoint ref = g->StationReference();
    const std::int32_t axis = AxisBearing(*g);
    const std::uint16_t groupSpeed = g->speed;
    // Starts 10 below the group's speed to try the slowest course first. A group at 18 gives 8,
    // and a group at 5 would give -5, so 5 is used.
    std::int32_t v = groupSpeed - 10;
    if (v < 0) v = 5;
    const std::int32_t top = u->GetMaxSpeedAtAltitude(2, u->altitude, true);

    // Another corner than the last one.
    const std::int32_t previous = phase;
    std::int32_t corner = previous;
    // Without a random generator the corners are taken in turn, 3 being followed by 0. The result
    // differs from the previous corner, so the loop below is skipped.
    if (!GetArenaRandomGen()) corner = (previous + 1) & 3;
    while (corner == previous) corner = RandomRoll(4);
    // Must be stored before GetStationPoint is called, which reads the corner from phase.
    phase = corner;

    LatLonPoint p;
    GetStationPoint(g->location, axis, p);
    LatLonPoint m = p;
    std::int32_t course = 0, t = 0;
    const auto axis0 = static_cast<std::int32_t>(g->axes[0].bearing);
    bool met = Intercept(v, p, axis0, groupSpeed, u->location, course, t, m);
    // Speed rises by 10 until the moving corner can be met, the last step being cut to the top
    // speed: from 8 with a top of 25 it tries 18, then 25.
    while (!met && v < top) {
        v = std::min(v + 10, top);
        met = Intercept(v, p, axis0, groupSpeed, u->location, course, t, m);
    }
    if (met && Navigate::IsLegForUnitLegal(GetId(), u->location, m)) {
        PathPoint* point = PointAt(m);
        // The event sits on the path point, so reaching the corner starts the next manoeuvre.
        point->AddEvent(new OSMEvent(GetId(), 0));
        SetUnitPath(point, GetId());
        ScheduleEvent(new SetSpeedEvent(GetId(), static_cast<std::uint16_t>(v)));
        return;
    }
    // No usable intercept: the unit matches the group's speed and heads for the corner as seen
    // from the group's reference point instead of its present position.
    if (u->speed != groupSpeed) ScheduleEvent(new SetSpeedEvent(GetId(), groupSpeed));
    // A course was found but its leg was illegal, so the manoeuvre is tried again after 300
    // seconds.
    if (met) ScheduleEvent(new OSMEvent(GetId(), Now() + kRetryDelay));
    GetStationPoint(ref, axis, p);
    if (!Navigate::IsLegForUnitLegal(GetId(), u->location, p)) FindLegalStationPoint(*this, axis, ref, p);
    SetUnitPath(PointAt(p), GetId());
}

// ---- sprint and drift ----

std::int32_t SprintDriftStationRecord::SprintDriftPoint(const LatLonPoint& ref, LatLonPoint& out, bool sprint)
{
    const Unit* u = FindStationUnit();
    const Group* g = u ? FindStationGroup(*u) : nullptr;
    if (!g) {
        out.SetInvalid();
        return 0;
    }
    const std::int32_t axis = AxisBearing(*g);
    // Direction of the sector's middle relative to axis 0, brought into one circle. With the
    // station axis at 350, axis 0 at 20 and the middle at 60 degrees, it is 330 + 60 = 390, so 30,
    // which counts as ahead.
    std::int64_t a = static_cast<std::int64_t>(axis) - g->axes[0].bearing;
    if (a < 0) a += kFullCircle;
    a = (a + MidBearing()) % kFullCircle;

    std::int64_t bearing, range, leg;
    const bool ahead = a < 45 * kDeg || a >= 315 * kDeg;
    const bool astern = a >= 135 * kDeg && a < 225 * kDeg;
    if (!ahead && !astern) {
        // Abeam, the point lies on the sector edge nearer to axis 0: the left edge on the
        // right-hand side, the right edge on the other.
        bearing = a < 135 * kDeg ? leftBearing.Get() : rightBearing.Get();
        range = sprint ? innerRange + RollWide(static_cast<std::int64_t>(outerRange) - innerRange) : StationRange();
        // The chord across the sector; the shift removes the sine's scale. At 10 miles with a
        // half-width of 30 degrees, it is 2 * 40960 * 0.5 = 40960, or 10 miles.
        leg = (2 * range * FixedSine(static_cast<std::int64_t>(rightBearing) - MidBearing())) >> 23;
    } else {
        range = ahead ? outerRange.Get() : innerRange.Get();
        // A sector across zero needs a negative left edge: 350 to 10 degrees becomes -10 to 10,
        // whose middle is 0 and not 180.
        const std::int64_t left = leftBearing > rightBearing ? leftBearing - static_cast<std::int64_t>(kFullCircle)
                                                             : static_cast<std::int64_t>(leftBearing);
        constexpr std::int64_t kStep = 24576;  // 0.1 degree
        bearing = sprint ? left + kStep * RandomRoll(static_cast<std::uint16_t>((rightBearing - left) / kStep))
                         : (rightBearing + left) / 2;
        leg = static_cast<std::int64_t>(outerRange) - innerRange;
    }
    std::int64_t b = (bearing + axis) % kFullCircle;
    // The remainder keeps the sign of a negative sum, so -10 degrees becomes 350 here.
    if (b < 0) b += kFullCircle;
    out = ref;
    NavMath::PointAtRangeBearing(static_cast<std::int32_t>(range), out, ref, static_cast<std::int32_t>(b));
    return static_cast<std::int32_t>(leg);
}

std::uint32_t SprintDriftStationRecord::DriftTime(std::int32_t leg, std::uint16_t g, std::uint16_t w)
{
    // A group that is no faster never gains on the unit; this also avoids dividing by zero.
    if (w >= g) return kLongestDrift;
    // For a leg of 2 miles (8192) with the group at 18 and the unit at 8, 3600 * 8192 / (4096 *
    // 10) gives 720 seconds.
    const std::int64_t t = static_cast<std::int64_t>(kLongestDrift) * leg / (4096LL * (g - w));
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, kLongestDrift));
}

void SprintDriftStationRecord::GetStationPoint(const LatLonPoint& ref, std::int32_t, LatLonPoint& out)
{
    SprintDriftPoint(ref, out, false);
}

bool SprintDriftStationRecord::CheckOnStation(const LatLonPoint& ref, std::int32_t axis)
{
    if (phase < 0) {
        const bool in = PlainCheckOnStation(ref, axis);
        // Once the plain test succeeds, phase 0 makes later checks succeed without testing the
        // position.
        if (in) phase = 0;
        return in;
    }
    state = kInStation;
    return true;
}

void SprintDriftStationRecord::RequestManoeuvre()
{
    if (Unit* u = FindStationUnit()) u->ClearPath();
}


void SprintDriftStationRecord::Manoeuvre()
{
    Unit* u = nullptr;
    Group* g = BeginManoeuvre(u);
    if (!g) return;
    const std::uint16_t groupSpeed = g->speed;
    const LatLonPoint ref = g->StationReference();
    const bool groupHasPath = g->path.First() != nullptr;
    const std::int32_t axis = AxisBearing(*g);
    const std::uint16_t sprintSpeed = u->GetMaxSpeedAtAltitude(2, u->altitude, true);

    if (groupSpeed >= sprintSpeed) {
        // The unit cannot outrun the group: it keeps the plain station.
        if (!PlainCheckOnStation(g->location, axis)) {
            // Off station, the unit gets no new path here; the StationEvent marks it in station 15
            // seconds later and updates the formation.
            phase = -1;
            ScheduleEvent(new StationEvent(GetId(), Now() + kStationRecheck));
            return;
        }
        phase = 0;
        PlainManoeuvre();
        // Set after PlainManoeuvre, so the unit ends as proceeding whatever state that call
        // leaves.
        state = kProceeding;
        if (groupSpeed != u->speed) ScheduleEvent(new SetSpeedEvent(GetId(), groupSpeed));
        return;
    }

    LatLonPoint first;
    // Measured from the group's present location, because the intercept then moves this point
    // along with the group.
    const std::int32_t leg = SprintDriftPoint(g->location, first, true);
    LatLonPoint c = first;
    std::int32_t course = 0, t = 0;
    if (!first.IsValid() ||
        !Intercept(sprintSpeed, first, static_cast<std::int32_t>(g->GetCourse()), groupSpeed, u->location, course, t, c)) {
        PostGameMessage(ResourceLoader::Load(stationtext::kSprintImpossible));
        phase = -1;
        state = kOutOfStation;
        ScheduleEvent(new StationEvent(GetId(), Now() + kStationRecheck));
        return;
    }
    if (!Navigate::IsLegForUnitLegal(GetId(), u->location, c)) {
        // Carries the offset from sprint point to group over to the meeting point. This gives the
        // group's place at the time of arrival, and the search for a legal point is made relative
        // to that.
        RangeBearing back;
        NavMath::RangeAndBearing(first, g->location, back);
        LatLonPoint then = c;
        NavMath::PointAtRangeBearing(back.range, then, c, back.bearing);
        FindLegalStationPoint(*this, axis, then, c);
    }
    // Capped at the group's speed, so the unit does not draw further ahead while drifting.
    const std::uint16_t drift = std::min(u->GetMaxSpeedAtAltitude(0, u->altitude, true), groupSpeed);
    PathPoint* path = PointAt(c);
    // The slowdown is tied to arrival at the sprint point, while the sprint speed itself is
    // ordered at once below.
    path->AddEvent(new SetSpeedEvent(GetId(), drift));
    if (groupHasPath) {
        LatLonPoint station;
        GetStationPoint(ref, axis, station);
        LinkedList<PathPoint>::AppendChain(PointAt(station), path);
    }
    // A path that fails the check is still flown, but the negative phase makes later checks test
    // the real position.
    phase = CheckUnitPath(*u, path) ? 0 : -1;
    SetUnitPath(path, GetId());
    ScheduleEvent(new SetSpeedEvent(GetId(), sprintSpeed));
    // Next manoeuvre after sprint plus drift: 600 seconds to the point and 720 drifting make 1320.
    // A negative t counts as 0, as it would become huge when cast to unsigned.
    ScheduleEvent(new OSMEvent(GetId(), Now() + static_cast<std::uint32_t>(std::max(t, 0)) + DriftTime(leg, groupSpeed, drift)));
}

// ---- air kinds ----

AircraftFilledStationRecord::AircraftFilledStationRecord(std::uint8_t k) : StationRecord(k, kUnfilled)
{
    phase.SetRaw(0);
    // This flag makes Formation::RemoveMember ask for a relief before it erases the record.
    aircraftStation.SetRaw(1);
}

bool AircraftFilledStationRecord::CheckOnStation(const LatLonPoint&, std::int32_t)
{
    state = kInStation;
    if (phase < 0) phase = 0;
    return true;
}

void AircraftFilledStationRecord::RequestManoeuvre()
{
    state = kInStation;
    if (phase < 0) phase = 0;
}

bool DippingSonarStationRecord::CheckOnStation(const LatLonPoint&, std::int32_t)
{
    // Unlike the base class, this leaves a negative phase alone.
    state = kInStation;
    return true;
}

SonoBuoyStationRecord::SonoBuoyStationRecord() : StationRecord(kSonoBuoy, kUnfilled) { aircraftStation.SetRaw(1); }

bool AirStationRecord::CheckOnStation(const LatLonPoint& ref, std::int32_t)
{
    // Ten miles from the reference, whatever the sector or axis says.
    return WithinRange(*this, FindStationUnit(), ref, 10 * 4096);
}

AirInterceptStationRecord::AirInterceptStationRecord() : StationRecord(kAirIntercept, kInStation)
{
    outerRange.SetRaw(4096);
    innerRange.SetRaw(0);
    // One unit short of the full circle, so with left at 0 the sector takes in every direction out
    // to one mile.
    rightBearing.SetRaw(kFullCircle - 1);
    leftBearing.SetRaw(0);
}

bool AirInterceptStationRecord::CheckOnStation(const LatLonPoint& ref, std::int32_t)
{
    // Half the distance that AirStationRecord allows.
    return WithinRange(*this, FindStationUnit(), ref, 5 * 4096);
}
