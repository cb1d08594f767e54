/*
 * Places a group member in its sector around the group, steers it there, and saves, replays and
 * sends the record behind it. GetStationPoint turns the sector and range band into a location, and
 * CheckOnStation tests the unit against the same limits and stores the result in state.
 * KeepStation and ProceedToStation act on that state, and Manoeuvre lays a fresh path. The virtual
 * methods forward to Plain versions, which derived kinds can also call directly. Orders in events
 * serve as templates: clones are kept or scheduled, so the list survives being issued. Member
 * numbers set in BindTracker must agree with Record, Playback and the client delta.
 */
#include "Arena/Formation/StationRecord.h"

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationEvents.h"
#include "Arena/Formation/StationKinds.h"
#include "Arena/Formation/StationTexts.h"
#include "Arena/Intercept.h"
#include "common/ClientDelta.h"
#include "Event/EventTypes.h"
#include "Math/FixedPoint.h"
#include "Math/NavMath.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "navigation/PathOrders.h"
#include "common/ResourceLoader.h"
#include "navigation/Navigate.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "sensors/SensorStateEvent.h"

namespace {
/// Station ranges are distances from the group: none lies beyond half the world.
constexpr std::int32_t kMaxStationRange = fixedpoint::kDeg180;
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
// Added to the game time when ProceedToStation has to try again later: a path is still pending, or
// no meeting point was found.
constexpr std::uint32_t kRetryDelay = 300;

// Without a current arena the time is 0, so a retry would be stamped 300.
std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

bool FileHasStationEvents()
{
    // With no session there is no file version to judge by, and the event list is then expected.
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= FormatVersion(2, 1, 0, 0);
}

/// A one-point path at p for the unit (the point takes the events given).
PathPoint* PointAt(const LatLonPoint& p)
{
    auto* point = new PathPoint();
    point->SetLocation(p);
    return point;
}
}  // namespace

// Exactly one full circle stays as it is, so north may appear as 0 or as kFullCircle and
// comparisons must allow for both. From above, kFullCircle + 1 gives 1 and two full circles give
// kFullCircle; from below, -1 gives kFullCircle - 1 and minus one full circle gives 0. The 64-bit
// argument lets callers add an axis to a bearing without overflow.
std::int32_t WrapStationBearing(std::int64_t b)
{
    if (b > kFullCircle) b = (b - 1) % kFullCircle + 1;
    else if (b < 0) b = ((b % kFullCircle) + kFullCircle) % kFullCircle;
    return static_cast<std::int32_t>(b);
}

StationRecord::StationRecord(std::uint16_t unitId) : TreeList<StationRecord>(unitId)
{
    kind.SetRaw(kPlain);
    state.SetRaw(kInStation);
}

// For derived kinds, which start with no unit and supply their own kind and state.
StationRecord::StationRecord(std::uint8_t k, std::uint8_t st) : TreeList<StationRecord>(0)
{
    kind.SetRaw(k);
    state.SetRaw(st);
}

std::unique_ptr<StationRecord> StationRecord::Create(std::uint16_t k)
{
    // Just the low byte selects the class, so 0x0103 makes a plain station like 3. Callers must
    // handle the null given for an unknown kind.
    switch (k & 0xFF) {
    case kFixed: return std::make_unique<FixedStationRecord>();
    case kSprintDrift: return std::make_unique<SprintDriftStationRecord>();
    case kPlain: return std::make_unique<StationRecord>();
    case kCap: return std::make_unique<CapStationRecord>(false);
    case kRandom: return std::make_unique<RandomStationRecord>();
    case kDippingSonar: return std::make_unique<DippingSonarStationRecord>();
    case kAew: return std::make_unique<AEWStationRecord>();
    case kSonoBuoy: return std::make_unique<SonoBuoyStationRecord>();
    case kAir: return std::make_unique<AirStationRecord>();
    case kReplenishment: return std::make_unique<ReplenishmentStationRecord>();
    case kCapSurface: return std::make_unique<CapStationRecord>(true);
    case kAirIntercept: return std::make_unique<AirInterceptStationRecord>();
    }
    return nullptr;
}

// ---- copies and orders ----

void StationRecord::CopyFrom(const StationRecord* o)
{
    if (!o) return;
    outerRange = o->outerRange.Get();
    innerRange = o->innerRange.Get();
    rightBearing = o->rightBearing.Get();
    leftBearing = o->leftBearing.Get();
    // Lists are ordered by unit id, so the id is taken over only while this record is outside a
    // list; changing it in place would break the order.
    if (GetId() != o->GetId() && !InList()) SetId(o->GetId());
    axisIndex = o->axisIndex.Get();
    spareByte = o->spareByte.Get();
    aircraftStation = o->aircraftStation.Get();
    CopyEventList(&o->events, &events);
    RefreshSensorOrderMark();
}

void StationRecord::CopyStationEventList(const StationRecord* from, StationRecord* to)
{
    if (!from) {
        ReportNonfatalError("StationRecord::CopyStationEventList -> from is NULL.");
        return;
    }
    if (!to) return;
    CopyEventList(&from->events, &to->events);
    to->RefreshSensorOrderMark();
}

void StationRecord::AddStationEvent(GameEvent* event)
{
    if (!event) return;
    if (event->GetType() == Code(EventType::SensorState)) {
        const std::uint16_t sensor = static_cast<const SensorStateEvent*>(event)->sensorId;
        // Runs before the clone is appended, so the new order cannot remove itself. After a delete
        // the scan restarts from the head, because the freed event can no longer supply its Next.
        for (GameEvent* e = events.First(); e;) {
            if (e->GetType() == Code(EventType::SensorState) && static_cast<SensorStateEvent*>(e)->sensorId == sensor) {
                events.Remove(e);
                delete e;
                e = events.First();
            } else {
                e = e->Next();
            }
        }
    }
    // The clone is taken before the unit id is set on the original, and IssueStationEvents stamps
    // the id on its copies in the same way. The original is then either scheduled or, for a record
    // without a unit, deleted, so the caller must not use it afterwards.
    if (GameEvent* copy = event->Clone()) events.Append(copy);
    RefreshSensorOrderMark();
    if (GetId() != 0) {
        event->SetUnitId(GetId());
        ScheduleEvent(event);
    } else {
        delete event;
    }
}

void StationRecord::IssueStationEvents()
{
    for (GameEvent* e = events.First(); e; e = e->Next()) {
        GameEvent* copy = e->Clone();
        if (!copy) continue;
        copy->SetUnitId(GetId());
        ScheduleEvent(copy);
    }
}

// Recomputes the mark from the list, so code that changes events must call this afterwards or the
// mark goes stale. The loop ends at the first sensor order.
void StationRecord::RefreshSensorOrderMark()
{
    carriesSensorOrder = false;
    for (const GameEvent* e = events.First(); e && !carriesSensorOrder; e = e->Next())
        carriesSensorOrder = e->GetType() == Code(EventType::SensorState);
}

bool StationRecord::RequestRelief()
{
    if (aircraftStation == 0) return false;
    Unit* aircraft = FindStationUnit();
    if (!aircraft) return false;
    Group* g = FindStationGroup(*aircraft);
    if (!g) return false;
    // Only a filled air station is reset; in another state its record stays as it is, yet an
    // aircraft is still sought below.
    if (StationRecord* air = g->FindAirStation(*this); air && air->state == kFilled) {
        // The record's id is about to change from a unit to an aircraft class, and the list is
        // ordered by id, so it has to be taken out and inserted again. While the station is
        // unfilled, phase holds the wanted loadout.
        g->airStations.list.Remove(air);
        air->state = kUnfilled;
        air->SetId(aircraft->databaseId);
        air->phase = aircraft->GetLoadoutId();
        g->airStations.list.Insert(air);
    }
    // A virtual call: the base version returns false, so a relief is found only by kinds that
    // override it. The class and loadout asked for are those of the departing aircraft.
    return AssignAircraft(aircraft->databaseId, aircraft->GetLoadoutId(), g->GetId());
}

bool StationRecord::AssignAircraft(std::uint16_t, std::uint16_t, std::uint16_t) { return false; }

// ---- lookups ----

Unit* StationRecord::FindStationUnit() const { return GetId() ? FindUnit(GetId()) : nullptr; }

Group* StationRecord::FindStationGroup(const Unit& u) const { return FindGroup(u.groupId); }

std::int32_t StationRecord::AxisBearing(const Group& g) const { return g.StationAxisBearing(axisIndex); }

// Acts on the stored state without checking the position. A station that is already proceeding is
// left alone.
void StationRecord::ManoeuvreOrProceed()
{
    if (!FindStationUnit()) return;
    if (state == kInStation) RequestOsmNow();
    else if (state == kOutOfStation) ProceedToStation();
}

void StationRecord::RequestOsmNow() const { ScheduleEvent(new OSMEvent(GetId(), 0)); }

// ---- sector arithmetic ----

std::int32_t StationRecord::MidBearing() const
{
    // The sector runs clockwise from left to right. Left 20 and right 40 degrees give 30. When the
    // sector crosses north, a circle is taken off first: left 300 and right 20 give (320 - 360) /
    // 2 = -20, which becomes 340. Equal limits give the bearing opposite them, for example 270 for
    // 90 and 90, in keeping with PlainCheckOnStation, which treats equal limits as the whole
    // circle.
    std::int64_t m = rightBearing > leftBearing ? (static_cast<std::int64_t>(rightBearing) + leftBearing) / 2
                                                : (static_cast<std::int64_t>(rightBearing) + leftBearing - kFullCircle) / 2;
    if (m < 0) m += kFullCircle;
    return static_cast<std::int32_t>(m);
}

void StationRecord::PlainGetStationPoint(const LatLonPoint& ref, std::int32_t axis, LatLonPoint& out) const
{
    out = ref;
    // The sector is relative to the axis, so the sum can pass north: axis 350 and mid bearing 30
    // degrees make 380, wrapped to 20.
    NavMath::PointAtRangeBearing(StationRange(), out, ref, WrapStationBearing(static_cast<std::int64_t>(axis) + MidBearing()));
}

void StationRecord::GetStationPoint(const LatLonPoint& ref, std::int32_t axis, LatLonPoint& out)
{
    PlainGetStationPoint(ref, axis, out);
}

bool StationRecord::PlainCheckOnStation(const LatLonPoint& ref, std::int32_t axis)
{
    // Both limits wrap from either side, so a sector reaching left of north keeps its 354-360 part.
    const std::int32_t r = WrapStationBearing(static_cast<std::int64_t>(rightBearing) + axis);
    const std::int32_t l = WrapStationBearing(static_cast<std::int64_t>(leftBearing) + axis);
    const Unit* u = FindStationUnit();
    // Without a unit the stored state stays unchanged, although the answer is false.
    if (!u) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(ref, u->location, rb);
    bool inSector;
    // Equal limits mean all round. A sector of 0 to 360 degrees on an axis of 90 arrives here as
    // 90 and 90. When left exceeds right the sector crosses north and is tested in two parts: 350
    // to 10 accepts 350 to 360 and 0 to 10. The limits themselves count as inside.
    if (l == r) inSector = true;
    else if (l < r) inSector = l <= rb.bearing && rb.bearing <= r;
    else inSector = (l <= rb.bearing && rb.bearing <= kFullCircle) || (0 <= rb.bearing && rb.bearing <= r);
    const bool in = inSector && innerRange <= rb.range && rb.range <= outerRange;
    // This overwrites kProceeding too, so a check made on the way puts the member back to out of
    // station and the next KeepStation plans the approach again.
    state = in ? kInStation : kOutOfStation;
    return in;
}

bool StationRecord::CheckOnStation(const LatLonPoint& ref, std::int32_t axis) { return PlainCheckOnStation(ref, axis); }

// ---- plain station keeping ----

void StationRecord::RequestManoeuvre()
{
    // The event gets time 1 while time compression is 0, and time 0 otherwise or without an arena.
    // RequestOsmNow passes 0 in both cases.
    const Arena* world = CurrentWorld();
    ScheduleEvent(new OSMEvent(GetId(), world && world->GetTimeCompression() == 0 ? 1 : 0));
}

void StationRecord::ProceedToStation()
{
    Unit* u = FindStationUnit();
    if (!u) return;
    Group* g = FindStationGroup(*u);
    if (!g) return;
    // A path still pending is not disturbed. The state is left alone, so a station marked out of
    // station is sent here again by PlainKeepStation.
    if (u->Flags() & Unit::kFlagPathPending) {
        ScheduleEvent(new KeepStationEvent(GetId(), Now() + kRetryDelay));
        return;
    }
    const std::int32_t axis = AxisBearing(*g);
    LatLonPoint p;
    GetStationPoint(g->location, axis, p);

    // The member needs an edge over the group to close on a moving station, so the speed is at
    // least the group's plus its margin. SetSpeed is called only to raise the speed, never to slow
    // a faster unit.
    std::uint16_t s = u->GetMaxSpeedAtAltitude(1, u->altitude, true);
    const auto keepUp = static_cast<std::uint16_t>(g->speed + g->StationSpeedMargin());
    if (s < keepUp) s = keepUp;
    if (u->speed < s) u->SetSpeed(s, u->altitude, true);

    LatLonPoint m = p;
    std::int32_t course = 0, t = 0;
    const auto groupCourse = static_cast<std::int32_t>(g->GetCourse());
    // The station point moves with the group, so the unit steers for m, where it meets that point,
    // and not for p, where the point lies now. Course and time are not used further here.
    bool met = Intercept(s, p, groupCourse, g->speed, u->location, course, t, m);
    if (!met) {
        // One second attempt at the higher speed setting, made only if it is really faster than
        // the speed already tried.
        const std::uint16_t flank = u->GetMaxSpeedAtAltitude(3, u->altitude, true);
        if (flank > s) {
            u->SetSpeed(flank, u->altitude, true);
            s = flank;
            met = Intercept(s, p, groupCourse, g->speed, u->location, course, t, m);
        }
    }
    if (!met) {
        ScheduleEvent(new KeepStationEvent(GetId(), Now() + kRetryDelay));
        return;
    }
    if (!Navigate::IsLegForUnitLegal(GetId(), u->location, m)) {
        // Where the group will be at the meeting time.
        RangeBearing back;
        // The offset from station point to group is measured now and laid off from the meeting
        // point, giving the group's position at that time. The search for a reachable point must
        // centre there, as the group will have left its present position.
        NavMath::RangeAndBearing(p, g->location, back);
        LatLonPoint then = m;
        NavMath::PointAtRangeBearing(back.range, then, m, back.bearing);
        FindLegalStationPoint(*this, axis, then, m);
    }
    PathPoint* copy = GetUnitPathCopy(*u);
    // If the first point of the present path is nearer than the meeting point, the unit keeps that
    // path and only the copy is freed. Otherwise the meeting point is put in, with a StationEvent
    // on it for the unit's arrival.
    if (copy && NavMath::RangeFromTo(u->location, m) > NavMath::RangeFromTo(u->location, copy->location)) {
        PathPoint::DeletePath(copy);
    } else {
        PathPoint* point = PointAt(m);
        if (copy) LinkedList<PathPoint>::AppendChain(copy, point);
        point->AddEvent(new StationEvent(GetId(), 0));
        SetUnitPath(point, GetId());
        if (s > u->speed) ScheduleEvent(new SetSpeedEvent(GetId(), s));
    }
    // From here PlainKeepStation does nothing until a check sets the state again, so the approach
    // is not planned twice. The retry exits above skip this line on purpose of keeping the old
    // state.
    state = kProceeding;
}

void StationRecord::PlainKeepStation()
{
    Unit* u = FindStationUnit();
    if (!u) return;
    if (state == kInStation) {
        if (const Group* g = FindStationGroup(*u)) SetUnitSpeed(GetId(), g->speed);
    } else if (state == kOutOfStation) {
        ProceedToStation();
    }
}

void StationRecord::KeepStation() { PlainKeepStation(); }

// Unit and group are both looked up before anything is cleared, so a failure leaves path and
// events intact. Callers must test the returned group and not u, which can be set even when the
// result is null.
Group* StationRecord::BeginManoeuvre(Unit*& u)
{
    u = FindStationUnit();
    Group* g = u ? FindStationGroup(*u) : nullptr;
    if (!g) return nullptr;
    u->ClearPath();
    RemoveUnitEvents(Code(EventType::OSM), GetId());
    return g;
}

void StationRecord::PlainManoeuvre()
{
    Unit* u = nullptr;
    Group* g = BeginManoeuvre(u);
    if (!g) return;
    // Uses the group's station reference, where ProceedToStation works from the group's present
    // location.
    const LatLonPoint ref = g->StationReference();
    const std::int32_t axis = AxisBearing(*g);
    LatLonPoint p;
    GetStationPoint(ref, axis, p);
    if (!Navigate::IsLegForUnitLegal(GetId(), u->location, p)) {
        // The search may return a point that was not itself tested, so the leg is checked once
        // more and the reference taken if it fails.
        FindLegalStationPoint(*this, axis, ref, p);
        if (!Navigate::IsLegForUnitLegal(GetId(), u->location, p)) p = ref;
    }
    SetUnitPath(PointAt(p), GetId());
    // A member whose path ran out was stopped with it (it reached its station round the group's next
    // point before the group did): it goes on at the group's speed, or it would lie stopped until the
    // group re-forms at its next point, hours astern.
    if (u->speed == 0 && g->speed > 0) SetUnitSpeed(GetId(), g->speed);
}

void StationRecord::Manoeuvre() { PlainManoeuvre(); }

// Tries the normal station point first, then points on the left and right limits at shrinking
// ranges. With an inner range of 1600 these are 1600, 800, 400 and 200 on both sides and 100 on
// the left; the tenth pass gives the reference itself, untested. Without a unit no leg can be
// tested, so the result is the reference.
void FindLegalStationPoint(StationRecord& s, std::int32_t axis, const LatLonPoint& ref, LatLonPoint& out)
{
    s.GetStationPoint(ref, axis, out);
    const std::uint16_t id = s.GetId();
    const Unit* u = id ? FindUnit(id) : nullptr;
    if (u && out.IsValid() && Navigate::IsLegForUnitLegal(id, u->location, out)) return;
    // Doubled because the first pass halves it before use, so the search starts at the inner range
    // itself. Left and right share a range, as only even passes halve.
    std::int64_t r = 2 * std::int64_t{s.innerRange};
    for (int i = 0; i < 10; ++i) {
        LatLonPoint candidate = ref;
        if (i % 2 == 0) r /= 2;
        const std::int64_t limit = i % 2 == 0 ? s.leftBearing.Get() : s.rightBearing.Get();
        if (i < 9) NavMath::PointAtRangeBearing(static_cast<std::int32_t>(r), candidate, ref, WrapStationBearing(limit + axis));
        out = candidate;
        if (i == 9) return;
        if (u && candidate.IsValid() && Navigate::IsLegForUnitLegal(id, u->location, candidate)) return;
    }
}

// ---- stream form ----

void StationRecord::Write(ByteWriter& w)
{
    // The fixed part takes 2 + 3 + 16 + 2 + 4 + 1 = 28 bytes, matching kRecordBytes. Read takes
    // the fields in this same order, so a change here needs one there and in that constant.
    w.u16(GetId());
    w.u8(spareByte);
    w.u8(state);
    w.u8(kind);
    w.i32(outerRange);
    w.i32(innerRange);
    w.i32(rightBearing);
    w.i32(leftBearing);
    w.u16(axisIndex);
    w.i32(phase);
    w.u8(aircraftStation);
    WriteEventList(events, w);
}

bool StationRecord::Read(ByteReader& r)
{
    // Everything goes into locals first and the members are set only after the last check, so a
    // failed read leaves the record as it was. One ok() test covers the whole batch.
    const std::uint16_t unit = r.u16();
    const std::uint8_t spare = r.u8(), st = r.u8(), k = r.u8();
    const std::int32_t outer = r.i32(), inner = r.i32(), right = r.i32(), left = r.i32();
    const std::uint16_t axis = r.u16();
    const std::int32_t ph = r.i32();
    const std::uint8_t air = r.u8();
    if (!r.ok()) return false;
    if (!IsKnownKind(k)) {
        r.Fail(ResourceLoader::Load(stationtext::kUnknownKind) + " (kind " + std::to_string(k) + ")");
        return false;
    }
    // Ranges reach the station geometry's arithmetic: no station lies beyond half the world.
    for (const std::int32_t range : {outer, inner}) {
        if (range < 0 || range > kMaxStationRange) {
            r.Fail("station of unit " + std::to_string(unit) + ": range " + std::to_string(range) + " out of range");
            return false;
        }
    }
    // Events are parsed into a separate list for the same reason, then moved over one by one. For
    // a file without station events it stays empty, and the record ends up with no orders.
    ListOf<GameEvent> read;
    if (FileHasStationEvents() && !ReadEventList(r, read)) return false;
    SetId(unit);
    spareByte.SetRaw(spare);
    state.SetRaw(st);
    kind.SetRaw(k);
    outerRange.SetRaw(outer);
    innerRange.SetRaw(inner);
    rightBearing.SetRaw(right);
    leftBearing.SetRaw(left);
    axisIndex.SetRaw(axis);
    phase.SetRaw(ph);
    aircraftStation.SetRaw(air);
    events.RemoveAll();
    while (GameEvent* e = read.First()) {
        read.Remove(e);
        events.Append(e);
    }
    RefreshSensorOrderMark();
    return true;
}

std::unique_ptr<StationRecord> IDListTraits<StationRecord>::ReadNew(ByteReader& r)
{
    const std::uint8_t k = r.u8();
    if (!r.ok()) return nullptr;
    auto e = StationRecord::Create(k);
    if (!e) {
        r.Fail(ResourceLoader::Load(stationtext::kUnknownKind) + " (kind " + std::to_string(k) + ")");
        return nullptr;
    }
    if (!e->Read(r)) return nullptr;
    // The kind is stored twice: the list's byte chose the class, and the record's own byte was
    // read into it. If they differ, say 4 and then 3, a cap station object would call itself
    // plain, so the read fails.
    if (e->kind != k) {
        r.Fail("station of unit " + std::to_string(e->GetId()) + ": kind " + std::to_string(e->kind.Get()) +
               " differs from its list's " + std::to_string(k));
        return nullptr;
    }
    return e;
}

// ---- change records ----

void StationRecord::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Clear(mask);
    // Ten members are bound, numbered 0 to 9; the eleventh place belongs to kUnitIdMember, which
    // has no Datatype behind it.
    m_tracker.Reset(kMembers);
    kind.Bind(&m_tracker, mask, 0);
    spareByte.Bind(&m_tracker, mask, 1);
    state.Bind(&m_tracker, mask, 2);
    rightBearing.Bind(&m_tracker, mask, 3);
    leftBearing.Bind(&m_tracker, mask, 4);
    outerRange.Bind(&m_tracker, mask, 5);
    innerRange.Bind(&m_tracker, mask, 6);
    axisIndex.Bind(&m_tracker, mask, 7);
    phase.Bind(&m_tracker, mask, 8);
    aircraftStation.Bind(&m_tracker, mask, 9);
}

void StationRecord::Record(ByteWriter& w)
{
    // The bits tell Playback which values follow, and the values come in ascending member number,
    // not in the order Write uses. Orders in events are not part of the replay record.
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(0)) kind.WriteChange(w);
    if (changed(1)) spareByte.WriteChange(w);
    if (changed(2)) state.WriteChange(w);
    if (changed(3)) rightBearing.WriteChange(w);
    if (changed(4)) leftBearing.WriteChange(w);
    if (changed(5)) outerRange.WriteChange(w);
    if (changed(6)) innerRange.WriteChange(w);
    if (changed(7)) axisIndex.WriteChange(w);
    if (changed(8)) phase.WriteChange(w);
    if (changed(9)) aircraftStation.WriteChange(w);
    // Only the replay channel is cleared, so changes still owed on other channels stay marked.
    m_tracker.Clear(kReplay);
}

int StationRecord::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [&](std::uint32_t m) { return m_tracker.IsReceived(m); };
    // The values carry no numbers of their own, so this order must match Record exactly; one value
    // skipped would shift all that follow.
    if (received(0)) kind.ReadChange(r, forward);
    if (received(1)) spareByte.ReadChange(r, forward);
    if (received(2)) state.ReadChange(r, forward);
    if (received(3)) rightBearing.ReadChange(r, forward);
    if (received(4)) leftBearing.ReadChange(r, forward);
    if (received(5)) outerRange.ReadChange(r, forward);
    if (received(6)) innerRange.ReadChange(r, forward);
    if (received(7)) axisIndex.ReadChange(r, forward);
    if (received(8)) phase.ReadChange(r, forward);
    if (received(9)) aircraftStation.ReadChange(r, forward);
    // Values just played back must not stay marked on the replay channel, or the next Record would
    // write them again.
    m_tracker.Clear(kReplay);
    return 0;
}

// ---- per-client change write ----

template <class Io>
void ClientStationMembers(Io& io, StationRecord& s)
{
    // The numbers are those of BindTracker, but the sequence follows Write, with ranges before
    // bearings. A reader of this delta has to keep to the sequence, not to ascending numbers.
    io.Value(StationRecord::kUnitIdMember, s.GetId());
    io.Value(1, s.spareByte);
    io.Value(2, s.state);
    io.Value(5, s.outerRange);
    io.Value(6, s.innerRange);
    io.Value(3, s.rightBearing);
    io.Value(4, s.leftBearing);
    io.Value(7, s.axisIndex);
    io.Value(8, s.phase);
    io.Value(9, s.aircraftStation);
    WriteEventList(s.events, io.Out());
}

void StationRecord::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    // The bitmap goes out before the values it describes, and the marks are cleared last, since
    // the member writes still depend on them.
    io.Bitmap();
    ClientStationMembers(io, *this);
    io.Clear();
}

// ---- Station ----

bool Station::Read(ByteReader& r)
{
    IDListOfFileMgr<StationRecord> read;
    if (!read.Read(r)) return false;
    RemoveAll();
    while (StationRecord* s = read.First()) {
        // A record is unlinked from the temporary list before it joins this one, so that list no
        // longer holds it when it is destroyed.
        read.Remove(s);
        s->SetNewFlags(0);
        Insert(s);
    }
    return true;
}

StationRecord* Station::SetStation(std::uint16_t k, std::uint16_t unitId, std::int32_t right, std::int32_t left,
                                   std::int32_t range1, std::int32_t range2)
{
    // The kind matters only when no record exists for the unit.
    StationRecord* s = Find(unitId);
    if (!s) {
        auto made = StationRecord::Create(k);
        if (!made) return nullptr;
        // The id must be set before Insert, which places the record by it.
        made->SetId(unitId);
        s = Insert(std::move(made));
        if (!s) return nullptr;
    }
    // Bearings are stored as given and wrapped only when used. The two ranges may come in either
    // order: 2000 and 5000 give inner 2000 and outer 5000 both ways round.
    s->rightBearing = right;
    s->leftBearing = left;
    s->outerRange = std::max(range1, range2);
    s->innerRange = std::min(range1, range2);
    return s;
}
