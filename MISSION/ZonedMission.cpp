/*
 * Keeps the zone shared by patrol, transit, recon and ground recon missions, and creates those
 * missions by kind or by creation code. A mission stores reference point ids, not positions: the
 * positions are looked up on the owning side when needed, and UpdateZoneBounds turns them into the
 * box that ZoneContains tests. A change to the points must therefore be followed by a new box and
 * description. Members get their next goal from SelectZoneWaypoint, which can disband a mission
 * whose points are used up. Saved records are laid out per kind, while a change tracker selects
 * what goes into recordings and to clients.
 */
#include "MISSION/ZonedMission.h"

#include <algorithm>
#include <limits>

#include "Arena/AfterActionLog.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionSettings.h"
#include "MPLR/GameEventSender.h"
#include "Map/Map.h"
#include "Math/NavMath.h"
#include "common/ClientDelta.h"
#include "common/PropertySetManager.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "navigation/PathPoint.h"
#include "Arena/Session.h"
#include "common/ResourceLoader.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"

namespace {
using Rec = MissionUnitRec;
constexpr std::int32_t kNm = 4096;
// Bearings use the coordinate scale of 4096 units per minute of arc: 270 * 60 * 4096 = 66355200.
constexpr std::int32_t kWest = 66355200, kEast = 22118400;  // 270 and 90 degrees
constexpr std::int32_t kHalfWorld = 180 * 60 * 4096;
// Serves both as the starting value of the minima in UpdateZoneBounds and as the mark of an unset
// coordinate that AfterLoad looks for.
constexpr std::int32_t kInvalid = 0x7FFFFFFF;

// The number is the mission kind, not the creation code of NewZonedMission: kind 5 is a recon
// mission, while code 5 creates a ground recon.
std::unique_ptr<MissionRec> MakePatrol(Side* s) { return std::make_unique<PatrolMissionRec>(3, s); }
std::unique_ptr<MissionRec> MakeTransit(Side* s) { return std::make_unique<TransitMissionRec>(4, s); }
std::unique_ptr<MissionRec> MakeRecon(Side* s) { return std::make_unique<ReconMissionRec>(5, s); }
std::unique_ptr<MissionRec> MakeGroundRecon(Side* s) { return std::make_unique<GroundReconRec>(9, s); }

/// An id list read in full or not at all: a count beyond the bytes left fails with the list's name.
bool ReadIdList(ByteReader& r, IDRecList& list, const char* what)
{
    const std::uint16_t n = r.u16();
    if (!r.CheckCount(n, 2, what)) return false;
    std::vector<std::uint16_t> ids(n);
    for (auto& id : ids) id = r.u16();
    if (!r.ok()) return false;
    // The old entries go only after every id has been read. Duplicates are dropped on insertion,
    // so 4, 7, 4 loads as 4, 7.
    list.RemoveAll();
    for (const std::uint16_t id : ids)
        if (!list.Find(id)) list.Insert(std::make_unique<IDRec>(id));
    return true;
}

// Mirrors ReadIdList: a 16-bit count, then 16 bits per id, so three ids take 8 bytes.
void WriteIdList(ByteWriter& w, IDRecList& list)
{
    w.u16(static_cast<std::uint16_t>(list.Count()));
    for (IDRec* e = list.First(); e; e = IDRecList::Next(e)) w.u16(e->GetId());
}

std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}
}  // namespace

// ---- ZonedMission ----------------------------------------------------------------------------------

ZonedMission::ZonedMission() = default;

ZonedMission::ZonedMission(std::uint16_t code, const char* missionName, Side* owner) : MissionRec(code, missionName, owner) {}

// Attaches the zone's members to a tracker of their own, after the common ones. The member numbers
// given here are those that recording, playback and client updates test, so a new member has to be
// added in all of them.
void ZonedMission::BindTracker(TrackSet mask)
{
    MissionRec::BindTracker(mask);
    m_tracker.Reset(kZonedMembers);
    zonePoints.Tracker().SetParent(&m_tracker, mask, kZonePoints);
    zonePoints.ResetTracking(mask);
    // Entries already present are marked as not new, so that tracking starts from the current
    // list.
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) e->SetNewFlags(0);
    // The corners take four consecutive numbers in the order latitude, longitude, latitude,
    // longitude. The box arrays further down index from kBoxFirst and rely on that order.
    zoneBox.corner1.latitude.Bind(&m_tracker, mask, kBoxFirst);
    zoneBox.corner1.longitude.Bind(&m_tracker, mask, kBoxFirst + 1);
    zoneBox.corner2.latitude.Bind(&m_tracker, mask, kBoxFirst + 2);
    zoneBox.corner2.longitude.Bind(&m_tracker, mask, kBoxFirst + 3);
    threatZoneId.Bind(&m_tracker, mask, kThreatZone);
    if (IDRecList* unvisited = UnvisitedList()) {
        unvisited->Tracker().SetParent(&m_tracker, mask, kUnvisited);
        unvisited->ResetTracking(mask);
        for (IDRec* e = unvisited->First(); e; e = IDRecList::Next(e)) e->SetNewFlags(0);
    }
}

// Writes the changed members without any tag of their own, so PlaybackKindMembers has to read them
// in exactly this order: points, box, threat zone, unvisited points.
void ZonedMission::RecordKindMembers(ByteWriter& w)
{
    const auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, m); };
    if (changed(kZonePoints)) zonePoints.Record(w);
    Datatype<std::int32_t>* box[4] = {&zoneBox.corner1.latitude, &zoneBox.corner1.longitude, &zoneBox.corner2.latitude,
                                      &zoneBox.corner2.longitude};
    for (std::uint32_t i = 0; i < 4; ++i)
        if (changed(kBoxFirst + i)) box[i]->WriteChange(w);
    if (changed(kThreatZone)) threatZoneId.WriteChange(w);
    if (IDRecList* unvisited = UnvisitedList(); unvisited && changed(kUnvisited)) unvisited->Record(w);
}

bool ZonedMission::PlaybackKindMembers(ByteReader& r, bool forward)
{
    if (m_tracker.IsReceived(kZonePoints) && !zonePoints.Playback(r, forward)) return false;
    Datatype<std::int32_t>* box[4] = {&zoneBox.corner1.latitude, &zoneBox.corner1.longitude, &zoneBox.corner2.latitude,
                                      &zoneBox.corner2.longitude};
    for (std::uint32_t i = 0; i < 4; ++i)
        if (m_tracker.IsReceived(kBoxFirst + i)) box[i]->ReadChange(r, forward);
    if (m_tracker.IsReceived(kThreatZone)) threatZoneId.ReadChange(r, forward);
    if (m_tracker.IsReceived(kUnvisited)) {
        // A mission without such a list has nothing to read the change into, and the bytes after
        // it could not be located, so the whole read fails.
        IDRecList* unvisited = UnvisitedList();
        if (!unvisited) {
            r.Fail("unvisited points of a mission without them");
            return false;
        }
        if (!unvisited->Playback(r, forward)) return false;
    }
    return r.ok();
}

// One template serves both the writer and the reader, which keeps the order of members the same on
// the two ends.
template <class Io>
void ZonedMission::ZonedClientMembers(Io& io)
{
    io.List(kZonePoints, zonePoints);
    Datatype<std::int32_t>* box[4] = {&zoneBox.corner1.latitude, &zoneBox.corner1.longitude, &zoneBox.corner2.latitude,
                                      &zoneBox.corner2.longitude};
    for (std::uint32_t i = 0; i < 4; ++i) io.Value(kBoxFirst + i, *box[i]);
    io.Value(kThreatZone, threatZoneId);
    if (IDRecList* unvisited = UnvisitedList()) io.List(kUnvisited, *unvisited);
}

void ZonedMission::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    MissionRec::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ZonedClientMembers(io);
    // Clearing follows the writing, since the writer works from the same tracker. It spans the
    // zoned members only, up to the last number.
    io.Clear(kZonePoints, kZonedMembers - 1);
}

// The common reader has taken the bitmap into the tracker: the zoned words follow it.
void ZonedMission::ReadClientChanges(ByteReader& r)
{
    MissionRec::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ZonedClientMembers(io);
}

bool ZonedMission::ReadRecord(ByteReader& r)
{
    // This form stores just the points after the common part. The box is not saved, so AfterLoad
    // has to build it; patrol and ground recon override the pair and save theirs.
    return ReadBaseRecord(r) && ReadIdList(r, zonePoints, "zone points");
}

void ZonedMission::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    WriteIdList(w, zonePoints);
}

void ZonedMission::AfterLoad()
{
    // A box read from a record is kept. Only one whose last coordinate still holds the invalid
    // mark is computed from the side's reference points.
    if (zoneBox.corner2.longitude.Get() == kInvalid) UpdateZoneBounds();
}

// Gives null without a side, for id 0, or for a point the side no longer has. The lock covers the
// lookup alone, so callers use the pointer at once and keep the id.
ReferencePoint* ZonedMission::FindZonePoint(std::uint16_t id) const
{
    if (!side || id == 0) return nullptr;
    ThreadSafe guard(side->referencePoints.Lock());
    return side->referencePoints.Find(id);
}

// An index past the end gives 0, which FindZonePoint treats as no point.
std::uint16_t ZonedMission::ZonePointAt(std::uint32_t index) const
{
    const IDRec* e = zonePoints.At(index);
    return e ? e->GetId() : 0;
}

std::vector<std::uint16_t> ZonedMission::ZoneIds() const
{
    std::vector<std::uint16_t> ids;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

// Spans the points, widens the span by the pursuit radius and clips it to the map. Corner 1 is the
// north-west and corner 2 the south-east; a west longitude greater than the east one means that
// the box crosses 180 degrees.
void ZonedMission::UpdateZoneBounds()
{
    std::int32_t north = std::numeric_limits<std::int32_t>::min(), south = kInvalid;
    std::int32_t east = std::numeric_limits<std::int32_t>::min(), west = kInvalid;
    // Longitudes east of 0 and west of 0 apart: a zone across 180 degrees is spanned the short way.
    std::int32_t eastHalfMin = kInvalid, westHalfMax = std::numeric_limits<std::int32_t>::min();
    bool any = false;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        const ReferencePoint* p = FindZonePoint(e->GetId());
        if (!p || !p->location.IsValid()) continue;
        any = true;
        const std::int32_t lat = p->location.latitude, lon = p->location.longitude;
        north = std::max(north, lat);
        south = std::min(south, lat);
        east = std::max(east, lon);
        west = std::min(west, lon);
        if (lon >= 0) eastHalfMin = std::min(eastHalfMin, lon);
        else westHalfMax = std::max(westHalfMax, lon);
    }
    if (!any) {
        // No point to span: the box is invalid, so nothing lies inside it.
        zoneBox.SetInvalid();
        return;
    }
    bool wraps = false;
    // Points at 170 and -170 degrees lie 340 apart the plain way but -170 + 360 - 170 = 20 across
    // the date line, so west becomes 170 and east -170. Points at -100, -10, 10 and 100 span 200
    // plainly and 340 the other way, so they stay a plain box.
    if (east - west > kHalfWorld && eastHalfMin != kInvalid && westHalfMax != std::numeric_limits<std::int32_t>::min() &&
        static_cast<std::int64_t>(westHalfMax) + 2LL * kHalfWorld - eastHalfMin < static_cast<std::int64_t>(east) - west) {
        wraps = true;
        west = eastHalfMin;
        east = westHalfMax;
    }
    // The radius is set in nautical miles: 50 becomes 204800 units.
    const std::int32_t radius = static_cast<std::int32_t>(pursuitRadius) * kNm;
    // Latitudes stop at the poles; the sums are made in 64 bits before the limit is applied.
    LatLonPoint nw(static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(north) + radius, 90 * 60 * 4096)), west);
    LatLonPoint se(static_cast<std::int32_t>(std::max<std::int64_t>(static_cast<std::int64_t>(south) - radius, -90 * 60 * 4096)), east);
    if (radius != 0) {
        LatLonPoint p;
        // Longitude is widened by going the distance west or east from each corner, because a mile
        // covers more degrees of longitude towards the poles. Only the longitude of the result is
        // taken, as the latitude is already widened. An invalid result leaves the corner's
        // longitude as it was.
        NavMath::PointAtRangeBearing(radius, p, nw, kWest);
        if (p.IsValid()) nw.longitude = p.longitude.Get();
        NavMath::PointAtRangeBearing(radius, p, se, kEast);
        if (p.IsValid()) se.longitude = p.longitude.Get();
        // Widening past 180 degrees turns a plain box into one across the date line.
        if (!wraps && nw.longitude.Get() > se.longitude.Get()) wraps = true;
    }
    Q7Rect box;
    box.corner1 = nw;
    box.corner2 = se;
    if (const Map* map = CurrentMap(); map && map->HasBoundary()) {
        const Q7Rect& m = map->Boundary();
        const bool mapWraps = m.corner2.longitude.Get() < m.corner1.longitude.Get();
        // Intersect is used only when neither rectangle crosses 180 degrees, where west is less
        // than east in both.
        if (!wraps && !mapWraps) {
            box.Intersect(m);
        } else {
            // Latitudes clip as usual; a box across 180 degrees keeps its longitudes.
            const std::int32_t n = std::min(box.corner1.latitude.Get(), m.corner1.latitude.Get());
            const std::int32_t s = std::max(box.corner2.latitude.Get(), m.corner2.latitude.Get());
            // The zone lies wholly north or south of the map, so nothing can be inside it.
            if (n < s) box.SetInvalid();
            else {
                box.corner1.latitude = n;
                box.corner2.latitude = s;
            }
        }
    }
    zoneBox = box;
}

// The edges belong to the zone. An invalid box or position is outside, which makes a zone without
// usable points contain nothing.
bool ZonedMission::ZoneContains(const LatLonPoint& p) const
{
    if (!zoneBox.IsValid() || !p.IsValid()) return false;
    const std::int32_t lat = p.latitude, lon = p.longitude;
    if (lat > zoneBox.corner1.latitude.Get() || lat < zoneBox.corner2.latitude.Get()) return false;
    const std::int32_t west = zoneBox.corner1.longitude, east = zoneBox.corner2.longitude;
    // In a box from 170 to -170 degrees, 175 passes the western test and -175 the eastern one,
    // while 0 fails both.
    if (west <= east) return lon >= west && lon <= east;
    return lon >= west || lon <= east;
}

// Ids already in the zone are skipped, so each appears once. They are not checked against the side
// here; one that cannot be found is left out of the box.
void ZonedMission::AddReferencePoints(const std::vector<std::uint16_t>& ids)
{
    if (ids.empty()) {
        PostMissionStaffMessage(Name() + " no Reference Points selected to Add");
        return;
    }
    for (const std::uint16_t id : ids)
        if (!zonePoints.Find(id)) zonePoints.Insert(std::make_unique<IDRec>(id));
    UpdateZoneBounds();
    BuildDescription();
}

void ZonedMission::RemoveReferencePoints(const std::vector<std::uint16_t>& ids)
{
    if (ids.empty()) {
        PostMissionStaffMessage(Name() + " no Reference Points selected to Remove");
        return;
    }
    for (const std::uint16_t id : ids)
        if (IDRec* e = zonePoints.Find(id)) zonePoints.Erase(e);
    // The box and the description both derive from the list, so they are rebuilt together after
    // every change to it.
    UpdateZoneBounds();
    BuildDescription();
}

// Erases a list entry, so it must not be called while the list is being walked; NearestZonePoint
// collects the ids first for this reason.
void ZonedMission::DropZonePoint(std::uint16_t id)
{
    if (IDRec* e = zonePoints.Find(id)) zonePoints.Erase(e);
    UpdateZoneBounds();
    BuildDescription();
}

void ZonedMission::PostMissionStaffMessage(const std::string& text)
{
    // A server sends the alert to its clients; other builds show it directly.
    if (missions::GetBuild() == missions::Build::Server) {
        SendStaffAlertToClients(text, SideId(), currentNetwork, staffcat::kAlways, 0);
        return;
    }
    ShowStaffAlert(text, currentNetwork, SideId(), 0, staffcat::kAlways, 0);
}

// Ends the mission before telling the player. The name is read after Disband, so the object has to
// outlive that call.
void ZonedMission::NoWaypointsLeft()
{
    Disband();
    PostGameMessage(Name() + kNoWaypointsText);
}

bool ZonedMission::SelectZoneWaypoint(Rec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out)
{
    // Success is judged by this point alone. It starts invalid, the pickers' own results are
    // ignored, and a picker that finds nothing leaves it so.
    out.SetInvalid();
    switch (IntegerParameter("Mission_PatrolWaypointSelection", 0)) {
    case kSequential: SelectNextWaypoint(rec, position, arrivalRange, out); break;
    case kCyclic: SelectCyclicWaypoint(rec, position, arrivalRange, out); break;
    // Values other than the sequential and cyclic ones select at random.
    default: SelectRandomWaypoint(position, arrivalRange, out); break;
    }
    return out.IsValid();
}

bool ZonedMission::SelectRandomWaypoint(const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out)
{
    const std::uint32_t count = zonePoints.Count();
    if (count == 0) {
        NoWaypointsLeft();
        return false;
    }
    // The roll takes a 16-bit count, hence the upper limit.
    const std::uint16_t id = ZonePointAt(RandomRoll(static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF))));
    const ReferencePoint* p = FindZonePoint(id);
    if (!p) {
        // A point deleted from the side is removed and this attempt fails. Later attempts draw
        // from those left, and once the list is empty the mission disbands.
        DropZonePoint(id);
        return false;
    }
    // A point the unit has already reached is no goal. With a single point, the choice fails for
    // as long as the unit stays within the arrival range.
    if (NavMath::RangeFromTo(p->location, position) < arrivalRange) return false;
    out = p->location;
    return out.IsValid();
}

// Called when the route has no further point. It always returns false, since there is no waypoint
// to give: either another member is still 5 nm (20480) or more away and this one waits, or the
// mission is disbanded.
bool ZonedMission::ReachedZoneEnd(Rec& rec, const LatLonPoint& position)
{
    // The range is the one between the two members' units: this member waits for any other still 5 nm off.
    const Unit* self = FindUnit(rec.UnitId());
    const LatLonPoint here = self ? self->location : position;
    // If this member's own unit is gone, the loop is skipped and the mission ends without waiting.
    for (Rec* other = units.First(); self && other; other = MissionUnitRecList::Next(other)) {
        if (other == &rec) continue;
        const Unit* u = FindUnit(other->UnitId());
        if (!u) continue;
        if (NavMath::RangeFromTo(u->location, here) >= 5 * kNm) return false;
    }
    NoWaypointsLeft();
    return false;
}

// Walks the points once in list order, with zoneWaypoint holding the id now aimed at and 0 meaning
// not started. For points 4, 7 and 9, a member arriving at 4 gets 7, and one arriving at 9 goes to
// ReachedZoneEnd.
bool ZonedMission::SelectNextWaypoint(Rec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out)
{
    const std::uint16_t cur = rec.zoneWaypoint;
    IDRec* candidate = nullptr;
    if (cur == 0) {
        candidate = zonePoints.First();
    } else {
        IDRec* held = zonePoints.Find(cur);
        // If the held point has left the zone, its place in the order is lost, and this counts as
        // the end of the route.
        if (!held) return ReachedZoneEnd(rec, position);
        const ReferencePoint* p = FindZonePoint(cur);
        // A held point that the side no longer has counts as reached, so the route moves past it.
        candidate = !p || NavMath::RangeFromTo(p->location, position) <= arrivalRange ? IDRecList::Next(held) : held;
    }
    if (!candidate) return ReachedZoneEnd(rec, position);
    const ReferencePoint* p = FindZonePoint(candidate->GetId());
    if (!p) return false;
    rec.zoneWaypoint = candidate->GetId();
    out = p->location;
    return out.IsValid();
}

// Same order as the sequential choice, but the last point leads back to the first: with 4, 7 and
// 9, arrival at 9 gives 4. The route never ends the mission, and a held point that has left the
// zone restarts it at the first.
bool ZonedMission::SelectCyclicWaypoint(Rec& rec, const LatLonPoint& position, std::int32_t arrivalRange, LatLonPoint& out)
{
    if (zonePoints.Count() == 0) return false;
    const std::uint16_t cur = rec.zoneWaypoint;
    IDRec* held = cur ? zonePoints.Find(cur) : nullptr;
    IDRec* candidate = held;
    if (!held) {
        candidate = zonePoints.First();
    } else {
        const ReferencePoint* p = FindZonePoint(cur);
        if (!p || NavMath::RangeFromTo(p->location, position) <= arrivalRange) {
            candidate = IDRecList::Next(held);
            // With a single point this returns to that same point, so the member is sent there
            // again.
            if (!candidate) candidate = zonePoints.First();
        }
    }
    const ReferencePoint* p = candidate ? FindZonePoint(candidate->GetId()) : nullptr;
    if (!p) return false;
    rec.zoneWaypoint = candidate->GetId();
    out = p->location;
    return out.IsValid();
}

// Returns 0 when no point can be found. At equal range the earlier one in the list wins, because
// only a shorter range replaces the best.
std::uint16_t ZonedMission::NearestZonePoint(const LatLonPoint& position)
{
    std::uint16_t best = 0;
    std::int32_t bestRange = std::numeric_limits<std::int32_t>::max();
    std::vector<std::uint16_t> gone;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        const ReferencePoint* p = FindZonePoint(e->GetId());
        if (!p) {
            gone.push_back(e->GetId());
            continue;
        }
        const std::int32_t range = NavMath::RangeFromTo(p->location, position);
        if (range < bestRange) {
            bestRange = range;
            best = e->GetId();
        }
    }
    for (const std::uint16_t id : gone) DropZonePoint(id);
    return best;
}

// ---- The kinds' records and set-up -----------------------------------------------------------------

std::uint32_t PatrolMissionRec::MaskOfCode(std::uint16_t code)
{
    switch (code) {
    case 1: return kAawMask;
    case 2: return kAsuwMask;
    case 3: return kAswMask;
    default: return 0;
    }
}

// Used by the factory before a record is read, which then supplies the rest; unlike the other
// kinds, no default parameters are attached here.
PatrolMissionRec::PatrolMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    flags.SetRaw(0);
}

PatrolMissionRec::PatrolMissionRec(std::uint16_t code, const char* missionName, Side* owner, const std::vector<std::uint16_t>& points)
    : ZonedMission(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Patrol);
    // The kind's own flags replace those set by the base, except weapons free, which is carried
    // over.
    flags.SetRaw(kPatrolFlags | (flags & kWeaponsFree));
    targetTypes = MaskOfCode(code);
    AttachDefaultParameters();
    // Runs after the target types and parameters are set, since it reads both.
    ClampPatrolReengageTimes(*this);
    AddReferencePoints(points);
}

// Takes the patrol's threat polygon off the side. This is skipped while the session closes, or
// when the side registered under the id is no longer this one.
PatrolMissionRec::~PatrolMissionRec()
{
    if (threatZoneId.Get() == 0) return;
    const Session* session = CurrentSession();
    if (session && session->closing) return;
    if (side && FindSide(SideId()) == side && GetThreatPoly(SideId(), threatZoneId)) Game2UI::SetThreatPoly(0, threatZoneId, nullptr, SideId());
}

bool PatrolMissionRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r) || !ReadIdList(r, zonePoints, "zone points")) return false;
    ClampPatrolReengageTimes(*this);
    Q7Rect box;
    if (!box.Read(r)) return false;
    const std::uint16_t zoneId = r.u16();
    if (!r.ok()) return false;
    // Box and polygon id are stored only after both were read in full, so a short record leaves
    // them untouched.
    zoneBox = box;
    threatZoneId.SetRaw(zoneId);
    return true;
}

void PatrolMissionRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    WriteIdList(w, zonePoints);
    zoneBox.Write(w);
    w.u16(threatZoneId);
}

bool PatrolMissionRec::IsValid()
{
    if (zonePoints.Count() > 1) return true;
    PostMissionStaffMessage(Text(kInvalidStartText, "Patrol ") + Name() + Text(kInvalidMiddleText, ": ") +
                            "This mission requires at least 2 reference points.");
    return false;
}

void PatrolMissionRec::ApplySettings(const MissionSettings& settings)
{
    const std::uint16_t radius = pursuitRadius;
    MissionRec::ApplySettings(settings);
    // The box includes the radius, so a changed radius makes it stale. The old value has to be
    // saved before the common settings overwrite it.
    if (pursuitRadius != radius) UpdateZoneBounds();
}

// A moved point changes the box only if it belongs to this zone.
void PatrolMissionRec::ReferencePointChanged(std::uint16_t id)
{
    if (zonePoints.Find(id)) UpdateZoneBounds();
}

bool PatrolMissionRec::AcceptsUnit(std::uint16_t unitId)
{
    // Only patrols with air targets are selective. For them the listed type letters are refused,
    // while a unit that cannot be found is accepted.
    if ((targetTypes & kAawMask) == 0) return true;
    const Unit* u = FindUnit(unitId);
    if (!u) return true;
    switch (u->TypeLetter()) {
    case 'B': case 'F': case 'G': case 'L': case 'S': case 'U': case 'g': return false;
    default: return true;
    }
}

void PatrolMissionRec::BuildDescription()
{
    static const char* const kTypes[] = {"Patrol AAW", "Patrol ASu", "Patrol ASW", "Patrol"};
    // Codes 1 to 3 map to entries 0 to 2, and other codes to the plain "Patrol" entry. The
    // resource ids run on from kTypeText in the same order as the fallback names.
    const std::uint32_t type = createCode >= 1 && createCode <= 3 ? createCode - 1u : 3u;
    std::string text = Text(kTypeText + type, kTypes[type]);
    bool first = true;
    for (IDRec* e = zonePoints.First(); e; e = IDRecList::Next(e)) {
        text += first ? Text(kFirstPointText, ": ") : Text(kNextPointText, ", ");
        text += std::to_string(e->GetId());
        first = false;
    }
    description = text;
}

std::int32_t PatrolMissionRec::GetAirGroupSize()
{
    // The value 4 stands if the parameters lack an entry. Only the low byte counts: 260 gives 4,
    // and 256 gives the floor of 1.
    std::int32_t value = 4;
    if (parameters) parameters->GetInteger("Mission_AirGroupSize", value);
    // A low byte of 0 would make groups of nothing (and divided by zero): one aircraft is the floor.
    const std::int32_t size = value & 0xFF;
    return size == 0 ? 1 : size;
}

void PatrolMissionRec::UpdateZoneBounds()
{
    ZonedMission::UpdateZoneBounds();
    // Only a patrol created with code 3 keeps a threat polygon, and only an existing one is
    // redrawn. An invalid box leaves the old outline in place.
    if (createCode != 3 || zonePoints.Count() == 0 || threatZoneId.Get() == 0 || !zoneBox.IsValid()) return;
    if (!GetThreatPoly(SideId(), threatZoneId)) return;
    // The corners run north-west, north-east, south-east, south-west, so that the outline does not
    // cross itself.
    const LatLonPoint corners[4] = {zoneBox.corner1, LatLonPoint(zoneBox.corner1.latitude, zoneBox.corner2.longitude), zoneBox.corner2,
                                    LatLonPoint(zoneBox.corner2.latitude, zoneBox.corner1.longitude)};
    PathPoint* first = nullptr;
    PathPoint* last = nullptr;
    for (const LatLonPoint& c : corners) {
        auto* p = new PathPoint();
        p->SetLocation(c);
        if (last) PathPoint::AppendChain(p, last);  // p after the last corner
        else first = p;
        last = p;
    }
    const std::uint16_t id = Game2UI::SetThreatPoly(kThreatMask, threatZoneId, first, SideId());
    if (id) threatZoneId = id;
    // The chain is still owned here after the call, so it is freed once the polygon has been set.
    PathPoint::DeletePath(first);
}

TransitMissionRec::TransitMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    AttachDefaultParameters();
}

TransitMissionRec::TransitMissionRec(std::uint16_t code, const char* missionName, Side* owner, const std::vector<std::uint16_t>& points)
    : ZonedMission(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Transit);
    flags.SetRaw(kTransitFlags | (flags & kWeaponsFree));
    description.reset();
    AttachDefaultParameters();
    AddReferencePoints(points);
}

void TransitMissionRec::ApplySettings(const MissionSettings& settings)
{
    const std::uint16_t radius = pursuitRadius;
    MissionRec::ApplySettings(settings);
    if (pursuitRadius != radius) UpdateZoneBounds();
}

ReconMissionRec::ReconMissionRec(std::uint16_t missionKind, Side* owner)
{
    kind = missionKind;
    side = owner;
    AttachDefaultParameters();
}

ReconMissionRec::ReconMissionRec(std::uint16_t code, const char* missionName, Side* owner, const std::vector<std::uint16_t>& points)
    : ZonedMission(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::Recon);
    flags.SetRaw(kReconFlags | (flags & kWeaponsFree));
    description.reset();
    targetTypes = code == 7 ? 0x1 : 0;
    AttachDefaultParameters();
    AddReferencePoints(points);
    // AddReferencePoints returns early for an empty selection without building a description, so
    // it is built here for that case too.
    BuildDescription();
}

void ReconMissionRec::AttachDefaultParameters()
{
    SmartPointer<PropertySet> set;
    // Code 6 has a default set of its own. If the set is not found, the parameters are released
    // and none from before remain.
    if (GetPropertySet(createCode == 6 ? "MissionDefault_ElectronicSupport" : "MissionDefault_Recon", set)) parameters = set;
    else parameters.Release();
}



void ReconMissionRec::ApplySettings(const MissionSettings& settings)
{
    const std::uint16_t radius = pursuitRadius;
    MissionRec::ApplySettings(settings);
    if (pursuitRadius != radius) UpdateZoneBounds();
}

// The kind argument is unused because this class has just one kind.
GroundReconRec::GroundReconRec(std::uint16_t, Side* owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::GroundRecon);
    flags.SetRaw(0);
    side = owner;
    targetTypes = kGroundMask;
    AttachDefaultParameters();
}

GroundReconRec::GroundReconRec(std::uint16_t code, const char* missionName, Side* owner, const std::vector<std::uint16_t>& points)
    : ZonedMission(code, missionName, owner)
{
    kind = static_cast<std::uint16_t>(MissionKind::GroundRecon);
    flags.SetRaw(0);
    description.reset();
    targetTypes = kGroundMask;
    AttachDefaultParameters();
    AddReferencePoints(points);
    // Every zone point starts as unvisited. The copy has to follow AddReferencePoints, which fills
    // the list it is taken from.
    unvisitedPoints.RemoveAll();
    unvisitedPoints.CopyIds(zonePoints);
}

bool GroundReconRec::ReadRecord(ByteReader& r)
{
    if (!ReadBaseRecord(r) || !ReadIdList(r, zonePoints, "zone points")) return false;
    Q7Rect box;
    if (!box.Read(r)) return false;
    const std::uint16_t zoneId = r.u16();
    // The unvisited list is read last, and the box and polygon id are assigned only after it
    // succeeds. WriteRecord has to keep the same order.
    if (!r.ok() || !ReadIdList(r, unvisitedPoints, "unvisited points")) return false;
    zoneBox = box;
    threatZoneId.SetRaw(zoneId);
    return true;
}

void GroundReconRec::WriteRecord(ByteWriter& w)
{
    WriteBaseRecord(w);
    WriteIdList(w, zonePoints);
    zoneBox.Write(w);
    w.u16(threatZoneId);
    WriteIdList(w, unvisitedPoints);
}



void GroundReconRec::ApplySettings(const MissionSettings& settings)
{
    MissionRec::ApplySettings(settings);
    // Rebuilds the box on any change of settings, not just of the radius, as long as there are
    // points.
    if (zonePoints.Count() > 0) UpdateZoneBounds();
}

void GroundReconRec::ReferencePointChanged(std::uint16_t id)
{
    if (zonePoints.Find(id)) UpdateZoneBounds();
}

// ---- Factory, defaults ----------------------------------------------------------------------------

MissionFactory ZonedMissionFactory(std::uint16_t missionKind)
{
    // Selects by kind, for missions whose contents are filled in afterwards. Null tells the caller
    // that the kind is not a zoned one.
    switch (static_cast<MissionKind>(missionKind)) {
    case MissionKind::Patrol: return &MakePatrol;
    case MissionKind::Transit: return &MakeTransit;
    case MissionKind::Recon: return &MakeRecon;
    case MissionKind::GroundRecon: return &MakeGroundRecon;
    default: return nullptr;
    }
}

std::unique_ptr<MissionRec> NewZonedMission(std::uint16_t code, const char* missionName, Side* owner,
                                            const std::vector<std::uint16_t>& points)
{
    // Codes are finer than kinds: 1 to 3 are patrols that differ in target types, and 6 and 7 are
    // recon missions that differ in parameters and targets.
    switch (code) {
    case 1: case 2: case 3: return std::make_unique<PatrolMissionRec>(code, missionName, owner, points);
    case 4: return std::make_unique<TransitMissionRec>(code, missionName, owner, points);
    case 5: return std::make_unique<GroundReconRec>(code, missionName, owner, points);
    case 6: case 7: return std::make_unique<ReconMissionRec>(code, missionName, owner, points);
    default: return nullptr;
    }
}

// Limits re-engagement times to 15 for the categories the mission targets, for every action.
void ClampPatrolReengageTimes(MissionRec& mission)
{
    static const char* const kCategories[] = {"Surface Vessel", "Submarine", "Aircraft", "Missile", "Radar", "Runway",
                                              "Land Structure", "Hardened Structure", "Soft Target", "Hardened Target",
                                              "Base", "Torpedo", "Mine", "Air-to-Air Missile"};
    static const char* const kActions[] = {"Ignore", "Engage", "Investigate", "Drop", "Shadow", "Evade"};
    PropertySet* set = mission.parameters.Get();
    // The registered default sets are shared by every mission: only a mission's own set is clamped.
    if (!set || set->GetName().rfind("MissionDefault_", 0) == 0) return;
    // Bit c of the target types belongs to entry c of the category names, so the order of that
    // table matters. With bit 1 set, the key "ReengageTime[Engage][Submarine]" goes from 40 to 15,
    // a 10 stays, and a missing key is not added.
    for (std::size_t c = 0; c < 14; ++c) {
        if ((mission.targetTypes & (1u << c)) == 0) continue;
        for (const char* action : kActions) {
            const std::string key = std::string("ReengageTime[") + action + "][" + kCategories[c] + "]";
            std::int32_t v = 0;
            if (set->GetInteger(key, v) && v > 15) set->SetInteger(key, 15);
        }
    }
}
