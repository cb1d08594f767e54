/*
 * Gives members of one group their station records, swaps and drops those records, and turns them
 * into orders. A record is looked up by unit id in the stations list, and work on it either runs
 * directly, as in the on-station check, or goes through queued KeepStationEvents that find the
 * record again when they are handled. Positions and axis bearings come from the owning group,
 * which may be null. Saving, replay and client updates share one change tracker, whose member
 * numbers 0, 1 and 2 must mean the same in the binding, writing and reading methods.
 */
#include "Arena/Formation/Formation.h"

#include <algorithm>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Position.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/Axis.h"
#include "Arena/Formation/StationEvents.h"
#include "Math/NavMath.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::int32_t kCloseRange = 409;  // a tenth of a mile
constexpr std::int32_t kStationWidth = 6 * kUnitsPerDegree;
}  // namespace

// Creates the record but leaves memberCount, events and orders to Add. Nothing happens when the
// unit already has a station or cannot be found.
void Formation::AddMember(std::uint16_t unitId, const StationRecord* templ)
{
    if (stations.Find(unitId)) return;
    const Unit* u = FindUnit(unitId);
    if (!u) return;
    if (templ) {
        StationRecord* s = stations.SetStation(templ->kind, unitId, templ->rightBearing, templ->leftBearing,
                                               templ->outerRange, templ->innerRange);
        if (!s) return;
        // SetStation takes just the kind, sector and id, so the template's event list and axis
        // have to be carried over separately.
        StationRecord::CopyStationEventList(templ, s);
        s->axisIndex = templ->axisIndex.Get();
        return;
    }
    switch (u->TypeLetter()) {
    case 'F': stations.SetStation(StationRecord::kFixed, unitId, 2 * kUnitsPerDegree, 0, 10, 0); return;
    case 'P':
        // A sector 20 degrees wide between 20 and 30 miles, at 4096 range units to the mile,
        // measured from axis 2.
        if (StationRecord* s = stations.SetStation(StationRecord::kCap, unitId, 20 * kUnitsPerDegree, 0, 30 * 4096, 20 * 4096))
            s->axisIndex = 2;
        return;
    default: break;
    }
    std::int64_t b = 0;
    std::int32_t r = 0;
    // With exactly one station in the list, the newcomer's sector is built round the place where
    // it is now, 409 either side in range. At range 5000 that gives 4591 to 5409; a unit nearer
    // than 409 is treated as being at 409.
    if (stations.Count() == 1 && m_group) {
        RangeBearing rb;
        NavMath::RangeAndBearing(m_group->location, u->location, rb);
        b = rb.bearing;
        r = std::max(rb.range, kCloseRange);
    } else {
        // Other joiners are spread over eight directions, and the ninth shares a direction with
        // the first. With three stations present the centre is 135 degrees, so the sector runs
        // from 129 to 141.
        b = static_cast<std::int64_t>(stations.Count() % 8) * 45 * kUnitsPerDegree;
    }
    // The inner range is held at 1 or more: r = 0 would give -409 and r = 409 would give 0.
    stations.SetStation(StationRecord::kPlain, unitId, static_cast<std::int32_t>(b + kStationWidth),
                        static_cast<std::int32_t>(b - kStationWidth), r + kCloseRange, std::max(r - kCloseRange, 1));
}

StationRecord* Formation::Add(std::uint16_t unitId, const StationRecord* templ, char)
{
    // Taken before AddMember, since afterwards a new record and an old one look the same; counting
    // or ordering an old one again would be wrong.
    const bool had = stations.Find(unitId) != nullptr;
    AddMember(unitId, templ);
    StationRecord* s = stations.Find(unitId);
    if (!s || had) return s;
    memberCount = static_cast<std::uint16_t>(memberCount + 1);
    ScheduleEvent(new KeepStationEvent(unitId, 0));
    s->IssueStationEvents();
    return s;
}

void Formation::RemoveMember(std::uint16_t unitId)
{
    StationRecord* s = stations.Find(unitId);
    if (!s) return;
    // Must come before Erase, because the relief request is made through the record itself.
    if (s->aircraftStation) s->RequestRelief();
    stations.Erase(s);
    memberCount = static_cast<std::uint16_t>(memberCount - 1);
}

void Formation::ChangeStationKind(std::uint16_t unitId, std::uint16_t kind)
{
    StationRecord* old = stations.Find(unitId);
    if (!old) return;
    auto s = StationRecord::Create(kind);
    // An unknown kind leaves the old station untouched, since nothing has been erased yet.
    if (!s) return;
    // The values are copied while the old record still exists, and the id is set before Insert
    // because the list is ordered by it. Insert then takes over ownership.
    s->CopyFrom(old);
    stations.Erase(old);
    s->SetId(unitId);
    stations.Insert(std::move(s));
}

bool Formation::CheckAllOnStation(bool keepProceeding)
{
    // A null group, or a unit that is not a Group, leaves g null; every member then counts as off
    // station.
    Group* g = dynamic_cast<Group*>(m_group);
    bool all = true;
    for (StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        bool on = false;
        // A proceeding member is not tested at all, so it makes the result false even if it is
        // already inside its sector. An empty list gives true.
        if (s->state != StationRecord::kProceeding && g) on = s->CheckOnStation(g->location, g->StationAxisBearing(s->axisIndex));
        if (on) {
            s->state = StationRecord::kInStation;
        } else {
            all = false;
            // Despite its name, keepProceeding = true turns a proceeding member into out of
            // station, and false lets it go on proceeding.
            if (s->state != StationRecord::kProceeding || keepProceeding) s->state = StationRecord::kOutOfStation;
        }
    }
    return all;
}

void Formation::RequestManoeuvres()
{
    for (StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s)) s->RequestManoeuvre();
}

void Formation::KeepStations()
{
    // Queued rather than called here, so stations are not changed during this walk; scheduling
    // also removes the unit's earlier request.
    for (const StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s))
        ScheduleEvent(new KeepStationEvent(s->GetId(), 1));
}

std::int32_t Formation::GetRadius() const
{
    std::int32_t radius = 0;
    for (const StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s)) {
        radius = std::max<std::int32_t>(radius, s->outerRange);
        // A straggler widens the radius: outer range 409 with the unit 5000 away counts as 5000. A
        // unit that cannot be found counts by its outer range alone.
        if (const Unit* u = m_group ? FindUnit(s->GetId()) : nullptr)
            radius = std::max(radius, NavMath::RangeFromTo(m_group->location, u->location));
    }
    return radius;
}

void Formation::LayOut(const LatLonPoint& reference)
{
    lastReference = reference;
    ++layouts;
}

// Unlike GetRadius, this ignores where the units really are.
std::int32_t Formation::Extent() const
{
    std::int32_t e = 0;
    for (const StationRecord* s = stations.First(); s; s = IDListOf<StationRecord>::Next(s))
        e = std::max<std::int32_t>(e, s->outerRange);
    return e;
}

bool Formation::Write(ByteWriter& w)
{
    w.u16(memberCount);
    return stations.Write(w);
}

bool Formation::Read(ByteReader& r)
{
    const std::uint16_t count = r.u16();
    if (!r.ok() || !stations.Read(r)) return false;
    // Set after the list has loaded, so a failed read leaves the former count in place.
    memberCount.SetRaw(count);
    return true;
}

void Formation::SetChangeTracking(MemberChangeTracker* parent, MemberChangeTracker::TrackSet mask, std::uint32_t index)
{
    m_tracker.SetParent(parent, mask, index);
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    // These numbers are the bit positions in the change bitmap, and kMembers must cover them. A
    // new tracked member needs its own number here and in all four change methods.
    memberCount.Bind(&m_tracker, mask, 0);
    AttachList(stations, m_tracker, mask, 1);
    AttachList(secondStations, m_tracker, mask, 2);
}

bool Formation::WriteChanges(ByteWriter& w)
{
    // The bitmap goes first because PlaybackChanges needs it to know which sections follow, and in
    // what order.
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(0)) memberCount.WriteChange(w);
    if (changed(1)) stations.Record(w);
    if (changed(2)) secondStations.Record(w);
    m_tracker.Clear(kReplay);
    return w.ok();
}

bool Formation::PlaybackChanges(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return false;
    if (m_tracker.IsReceived(0)) memberCount.ReadChange(r, forward);
    // A failed list playback returns at once, with the replay marks still set and later sections
    // unread.
    if (m_tracker.IsReceived(1) && !stations.Playback(r, forward)) return false;
    if (m_tracker.IsReceived(2) && !secondStations.Playback(r, forward)) return false;
    m_tracker.Clear(kReplay);
    return r.ok();
}

// ---- per-client change write ----

bool Formation::WriteClientChanges(ByteWriter& w, MemberChangeTracker::TrackSet mask)
{
    // Same member numbers as the replay record, but marked lists go out whole, so a client needs
    // no earlier state of them. ReadClientChanges must keep this order.
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    io.Value(0, memberCount);
    io.WholeList(1, stations);
    io.WholeList(2, secondStations);
    io.Clear();
    return w.ok();
}

bool Formation::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return false;
    io.Value(0, memberCount);
    io.WholeList(1, stations);
    io.WholeList(2, secondStations);
    return r.ok();
}
