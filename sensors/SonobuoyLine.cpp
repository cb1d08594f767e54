/*
 * Makes a row of sonobuoys act as one sensing unit. Joining buoys give up their sensing and
 * detectable flags, while the line keeps their ids, its two end positions and a box around the
 * ends widened by the first buoy's range. On engagement the box rejects distant targets, then a
 * buoy picked by the target's position along the line makes the attempt, and the report goes out
 * in the line's name. Buoys are held by id and may vanish, so each is looked up again when needed.
 * Saving, recording and replay handle the members in one fixed order.
 */
#include "sensors/SonobuoyLine.h"

#include <algorithm>
#include <cstdlib>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Math/NavMath.h"
#include "Math/Sine.h"
#include "common/ClientDelta.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/NewContactEvent.h"

namespace {
// A degree is 245760 units and a minute of arc 4096, the same as a nautical mile in ranges, so a
// range can be added straight to a latitude.
constexpr std::int64_t kFullCircle = 88473600, kHalfCircle = kFullCircle / 2, kQuarterCircle = kFullCircle / 4;
constexpr std::int32_t kInvalid = 0x7FFFFFFF;
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
// Short of the pole, where a degree of longitude has no width.
constexpr std::int32_t kLatitudeLimit = 89 * 245760 + 59 * 4096;
constexpr std::uint16_t kRealismLinkOnly = 0x1, kRealismSideKnown = 0x2, kRealismClassKnown = 0x4,
                        kRealismPerfectKnowledge = 0x8;

Unit* Existing(const IDRec* rec) { return rec ? FindUnit(rec->GetId()) : nullptr; }
bool Linked(const Unit* u) { return u && u->networkId != 0; }
IDRec* NextRec(IDRec* r) { return static_cast<IDRec*>(r->Next()); }
IDRec* PrevRec(IDRec* r) { return static_cast<IDRec*>(r->Prev()); }

// Folds a difference of angles into -180..180 degrees.
std::int64_t Fold(std::int64_t a)
{
    // The remainder keeps its sign, so one correction is enough: 340 degrees becomes -20, and -190
    // becomes 170.
    a %= kFullCircle;
    if (a > kHalfCircle) a -= kFullCircle;
    if (a < -kHalfCircle) a += kFullCircle;
    return a;
}

const bool kRegistered = [] {
    RegisterUnitClass('L', [] { return std::make_unique<SonobuoyLine>(); });
    return true;
}();
}  // namespace

SonobuoyLine::SonobuoyLine(std::uint16_t id) : Unit(id, 'L')
{
    for (auto& c : searchRect) c.SetRaw(kInvalid);
    firstLat.SetRaw(kInvalid);
    firstLon.SetRaw(kInvalid);
    lastLat.SetRaw(kInvalid);
    lastLon.SetRaw(kInvalid);
    typeCode = "L";
}

SonobuoyLine::~SonobuoyLine() = default;

SonobuoyLine* FindSonobuoyLine(std::uint16_t id)
{
    Unit* u = id != 0 ? FindUnit(id) : nullptr;
    return u && u->TypeLetter() == 'L' ? static_cast<SonobuoyLine*>(u) : nullptr;
}

// ---- membership ----

void SonobuoyLine::SetFirst(const LatLonPoint& p)
{
    firstLat = p.latitude;
    firstLon = p.longitude;
}

void SonobuoyLine::SetLast(const LatLonPoint& p)
{
    lastLat = p.latitude;
    lastLon = p.longitude;
}

void SonobuoyLine::UpdateGeometry()
{
    // Plane formula under a degree, great circle beyond (and across the date line).
    RangeBearing rb;
    NavMath::RangeAndBearing(LatLonPoint(firstLat, firstLon), LatLonPoint(lastLat, lastLon), rb);
    const std::int32_t range = std::max(rb.range, 0);
    // A remainder can be negative, so a full circle is added before the second one: -90 degrees is
    // stored as 270. Coinciding ends have no direction and store 0.
    lineBearing = range == 0 ? 0u : static_cast<std::uint32_t>(((rb.bearing % kFullCircle) + kFullCircle) % kFullCircle);
    lineLength = static_cast<std::uint32_t>(range);
}

bool SonobuoyLine::AddBuoy(Unit& buoy)
{
    if (auto* w = dynamic_cast<Weapon*>(&buoy)) w->lineId = GetId();
    // The first buoy lends the line its network and target ids. Each later one becomes the far
    // end, so buoys must be added in the order they lie.
    if (buoys.Count() == 0) {
        networkId = buoy.networkId;
        targetId = buoy.targetId.Get();
        SetFirst(buoy.location);
        SetLast(buoy.location);
        lineBearing = 0u;
        lineLength = 0u;
    } else {
        SetLast(buoy.location);
        UpdateGeometry();
    }
    // Inserted before the box is recalculated: with an empty list that call would deactivate the
    // line and schedule its deletion.
    buoys.Insert(std::make_unique<IDRec>(buoy.GetId()));
    RecalculateSearchRectangle();
    buoy.ClearFlags(kFlagSenses | kFlagDetectable);
    active = 1;
    SetFlags(kFlagSenses);
    return true;
}

void SonobuoyLine::Deactivate()
{
    active = 0;
    ClearFlags(kFlagSenses);
    if (!IsRemoved()) ScheduleDeletion(0);
}

bool SonobuoyLine::RemoveBuoy(Unit& buoy)
{
    IDRec* rec = buoys.Find(buoy.GetId());
    if (!rec) return false;
    // Settled before the erase, while the record can still be compared. A lone buoy counts as
    // head; one from the middle leaves the ends and length alone.
    const bool head = rec == buoys.First();
    const bool tail = !head && rec == buoys.Last();
    buoys.Erase(rec);
    if (buoys.Count() == 0) {
        Deactivate();
        return true;
    }
    if (head) {
        IDRec* r = buoys.First();
        // Ids of units already gone are dropped until one exists, since the new end needs a
        // position. With A removed and B gone, C becomes the first end.
        while (r && !Existing(r)) {
            IDRec* next = NextRec(r);
            buoys.Erase(r);
            r = next;
        }
        if (!r) {
            Deactivate();
            return true;
        }
        Unit* u = Existing(r);
        SetFirst(u->location);
        UpdateGeometry();
        networkId = u->networkId;
    } else if (tail) {
        IDRec* r = buoys.Last();
        while (r && !Existing(r)) {
            IDRec* prev = PrevRec(r);
            buoys.Erase(r);
            r = prev;
        }
        if (!r) {
            Deactivate();
            return true;
        }
        SetLast(Existing(r)->location);
        UpdateGeometry();
    }
    if (active) RecalculateSearchRectangle();
    return true;
}

void SonobuoyLine::RecalculateSearchRectangle()
{
    IDRec* head = buoys.First();
    while (head && !Existing(head)) {
        IDRec* next = NextRec(head);
        buoys.Erase(head);
        head = next;
    }
    if (!head) {
        Deactivate();
        return;
    }
    Unit* first = Existing(head);
    const std::int32_t lat0 = first->location.latitude, lon0 = first->location.longitude;
    // Nautical miles become position units. The first buoy's reach stands for the whole line.
    const std::int64_t r = std::int64_t{std::max(first->subsurfaceRange.Get(), first->subsurfaceRangeAlt.Get())} * 4096;
    // A buoy at the pole has no longitude width: its latitude is held short of it.
    const std::int64_t cosLat = FixedSine(std::int64_t{std::clamp(lat0, -kLatitudeLimit, kLatitudeLimit)} + kQuarterCircle);
    // A degree of longitude narrows with the cosine, here scaled by 2^23. At 60 degrees the cosine
    // is 4194304, so a 10 nm reach of 40960 becomes 81920, or 20 minutes of longitude. Half a
    // circle to each side already covers every longitude, hence the cap.
    const std::int64_t lonMargin = std::min<std::int64_t>((r << 23) / std::max<std::int64_t>(cosLat, 1), kHalfCircle);

    IDRec* tailRec = buoys.Last();
    while (tailRec && !Existing(tailRec)) {
        IDRec* prev = PrevRec(tailRec);
        buoys.Erase(tailRec);
        tailRec = prev;
    }
    Unit* last = Existing(tailRec);  // the head exists, so some record remains
    std::int64_t minLat = lat0, maxLat = lat0, minLon = lon0, maxLon = lon0;
    if (last && last != first) {
        // A line across the date line keeps its far end beside the first buoy, unfolded.
        std::int64_t lon = last->location.longitude;
        // With the first buoy at 179 degrees and the last at -179, the second test makes the last
        // 181, and the box spans 2 degrees instead of 358.
        if (lon - lon0 > kHalfCircle) lon -= kFullCircle;
        else if (lon0 - lon > kHalfCircle) lon += kFullCircle;
        (last->location.latitude > lat0 ? maxLat : minLat) = last->location.latitude;
        (lon > lon0 ? maxLon : minLon) = lon;
    }
    // The upper limit stays one short of kInvalid, so a computed edge cannot be taken for an unset
    // one.
    auto clampI32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN + 1, INT32_MAX - 1)); };
    // The edges are stored as north, west, south, east, and InSearchRect relies on that order.
    searchRect[0] = clampI32(maxLat + r);
    searchRect[1] = clampI32(minLon - lonMargin);
    searchRect[2] = clampI32(minLat - r);
    searchRect[3] = clampI32(maxLon + lonMargin);
}

// ---- the tick ----

bool SonobuoyLine::InSearchRect(const LatLonPoint& p) const
{
    // Latitudes do not wrap, so one test is enough. In a box from 179 to 181 degrees, a target
    // stored at -179.5 is found under the name 180.5.
    if (p.latitude > searchRect[0] || p.latitude < searchRect[2]) return false;
    // The box's longitudes may run past 180 degrees: the target is tried at its other names too.
    for (const std::int64_t lon : {std::int64_t{p.longitude}, p.longitude + kFullCircle, p.longitude - kFullCircle})
        if (lon >= searchRect[1] && lon <= searchRect[3]) return true;
    return false;
}

void SonobuoyLine::UpdateMovement(std::uint32_t)
{
    if (Unit* u = Existing(buoys.First())) weather = u->weather;
}

IDRec* SonobuoyLine::FirstLinked()
{
    for (IDRec* r = buoys.First(); r; r = NextRec(r))
        if (Linked(Existing(r))) return r;
    return nullptr;
}

IDRec* SonobuoyLine::LastLinked()
{
    for (IDRec* r = buoys.Last(); r; r = PrevRec(r))
        if (Linked(Existing(r))) return r;
    return nullptr;
}

std::uint16_t SonobuoyLine::ChooseBuoy(const LatLonPoint& target)
{
    IDRec* ref = FirstLinked();
    if (!ref) return 0;
    const LatLonPoint origin(firstLat, firstLon);
    RangeBearing rb;
    NavMath::RangeAndBearing(origin, target, rb);
    // Both bearings as angles on the map at the first buoy, their difference folded.
    const std::int64_t lineAngle = NavMath::Get_Real_Angle_From_Bearing(static_cast<std::int32_t>(lineBearing.Get()), origin);
    const std::int64_t targetAngle = NavMath::Get_Real_Angle_From_Bearing(rb.bearing, origin);
    const std::int64_t offAxis = std::llabs(Fold(targetAngle - lineAngle));
    // At 90 degrees or more off the axis the target lies abeam of or behind the first end, so the
    // first linked buoy takes it.
    if (offAxis >= kQuarterCircle) return ref->GetId();
    // Distance along the line is range times cosine, taken as the sine a quarter circle on. A
    // target 10 nm away at 60 degrees gives 40960 * 4194304 >> 23 = 20480, or 5 nm.
    const std::int64_t along = (std::int64_t{std::max(rb.range, 0)} * FixedSine(offAxis + kQuarterCircle)) >> 23;
    if (along > static_cast<std::int64_t>(lineLength.Get())) {
        IDRec* last = LastLinked();
        return last ? last->GetId() : 0;
    }
    if (lineLength.Get() == 0) return ref->GetId();
    // Turns the distance into steps from ref: 4 records on a 30 nm line and a target 12 nm along
    // give 4 * 12 / 30 = 1. At the full length n equals the count, and the loop stops at the last
    // linked buoy.
    const std::uint64_t n = std::uint64_t{buoys.Count()} * static_cast<std::uint64_t>(std::max<std::int64_t>(along, 0)) / lineLength.Get();
    IDRec* at = ref;
    for (std::uint64_t i = 0; i < n; ++i) {
        IDRec* next = NextRec(at);
        while (next && !Linked(Existing(next))) next = NextRec(next);
        if (!next) break;
        at = next;
    }
    return at->GetId();
}

void SonobuoyLine::Engage(Unit& other) { EngageTarget(other); }

bool SonobuoyLine::EngageTarget(Unit& t)
{
    // The answer is true only when a buoy's own attempt gave a contact; a perfect-knowledge report
    // is raised too but answers false.
    if (!active || buoys.Count() == 0) return false;
    IDRec* ref = FirstLinked();
    if (!ref) return false;
    Unit* reference = Existing(ref);
    const Session* session = CurrentSession();
    std::uint16_t settings = session ? session->realismLevel.Get() : std::uint16_t{0};
    const Side* side = FindSide(sideId);
    // Realism options count only for a side whose player flag is set.
    if (!side || side->playerFlag == 0) settings = 0;
    if (!(t.Flags() & kFlagDetectable) || t.TypeLetter() == 'F' || t.TypeLetter() == 'B') return false;
    const bool bothTalk = t.sideId == sideId && comms.Count() != 0 && t.comms.Count() != 0;

    bool detected = false, fullReport = false;
    std::unique_ptr<Contact> contact;
    Unit* b = reference;
    // This branch skips the box, the choice of buoy and the attempt; b stays the reference buoy
    // for the sensor values below.
    if (settings & kRealismPerfectKnowledge) {
        fullReport = true;
        if (bothTalk) return false;
        contact = sensing::PerfectReport(t);
    } else {
        if ((settings & kRealismLinkOnly) && bothTalk) return false;
        if (t.networkId == reference->networkId) return false;
        const LatLonPoint& p = t.location;
        if (!InSearchRect(p)) return false;
        b = FindUnit(ChooseBuoy(p));
        if (!b) return false;
        // The buoy's sensors in turn, their reports merged into one.
        DetectionAttempt attempt(*b, t, false);
        contact = b->AttemptDetection(attempt);
        detected = contact != nullptr;
    }
    if (!contact) return detected;
    if (settings & kRealismSideKnown) contact->SetSideIdentified(static_cast<std::uint8_t>(t.sideId));
    if (settings & kRealismClassKnown) {
        contact->name = t.name.substr(0, 31);
        contact->classId = t.databaseId.Get();
        contact->sizeClass = t.GetSizeClass();
    }
    // The line, not the buoy that heard the target, is named as reporter, here and on the event.
    contact->reportingUnit = GetId();
    const bool on = fullReport || b->subsurfaceRangeAlt.Get() != 0;
    if (on) contact->SetSensorValues(0, 1, 0, 0);
    else contact->SetSensorValues(0, 0, 2, 5);
    contact->SetSensorFlags(on ? 1 : 0, 0);
    contact->UpdateUncertainArea(contact->location);
    // The contact moves into the event, so it must be completely filled in before this and not
    // touched afterwards.
    auto* event = new NewContactEvent(networkId, std::move(contact));
    event->SetReporterId(GetId());
    sensing::RaiseEvent(event);
    return detected;
}

// ---- records ----

void SonobuoyLine::Write(ByteWriter& w)
{
    // Read does not take this letter back; it must already be off the stream when Read starts.
    w.u8('L');
    for (const auto& c : searchRect) w.i32(c);
    buoys.Write(w);
    w.i32(firstLat);
    w.i32(firstLon);
    w.i32(lastLat);
    w.i32(lastLon);
    w.u32(lineBearing);
    w.u32(lineLength);
    WriteUnit(w);
}

bool SonobuoyLine::Read(ByteReader& r)
{
    // Fields come in Write's order. After a false answer the line may be partly overwritten.
    for (auto& c : searchRect) c.SetRaw(r.i32());
    if (!r.ok()) return false;
    buoys.RemoveAll();
    if (!buoys.Read(r)) return false;
    firstLat.SetRaw(r.i32());
    firstLon.SetRaw(r.i32());
    lastLat.SetRaw(r.i32());
    lastLon.SetRaw(r.i32());
    lineBearing.SetRaw(r.u32());
    lineLength.SetRaw(r.u32());
    if (!r.ok() || !ReadUnit(r)) return false;
    // Not stored, but derived: a loaded line is active when it has buoys.
    active = buoys.Count() != 0 ? 1 : 0;
    return r.ok();
}

void SonobuoyLine::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    Tracker().Reset(kLineMembers);
    // The four edges share one member number, as do the latitude and longitude of each end, so a
    // change to one value records its whole group.
    for (auto& c : searchRect) c.Bind(&Tracker(), mask, kMemberRect);
    buoys.Tracker().SetParent(&Tracker(), mask, kMemberBuoys);
    buoys.ResetTracking(mask);
    firstLat.Bind(&Tracker(), mask, kMemberFirst);
    firstLon.Bind(&Tracker(), mask, kMemberFirst);
    lastLat.Bind(&Tracker(), mask, kMemberLast);
    lastLon.Bind(&Tracker(), mask, kMemberLast);
    lineBearing.Bind(&Tracker(), mask, kMemberBearing);
    lineLength.Bind(&Tracker(), mask, kMemberLength);
}

void SonobuoyLine::RecordChanges(ByteWriter& w)
{
    bool changed[kLineMembers] = {};
    // Taken before the base writes its part, so nothing the base does to the tracker can lose the
    // line's marks.
    for (std::uint32_t m = kMemberRect; m < kLineMembers; ++m) changed[m] = Tracker().IsMemberChanged(kReplay, m);
    Unit::RecordChanges(w);
    if (changed[kMemberRect])
        for (auto& c : searchRect) c.WriteChange(w);
    if (changed[kMemberBuoys]) buoys.Record(w);
    if (changed[kMemberFirst]) {
        firstLat.WriteChange(w);
        firstLon.WriteChange(w);
    }
    if (changed[kMemberLast]) {
        lastLat.WriteChange(w);
        lastLon.WriteChange(w);
    }
    if (changed[kMemberBearing]) lineBearing.WriteChange(w);
    if (changed[kMemberLength]) lineLength.WriteChange(w);
    Tracker().Clear(kReplay, kMemberRect, kMemberLength);
}

int SonobuoyLine::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    const auto received = [&](std::uint32_t m) {
        // The base's answer shifts the member numbers: with k = -2, member m is looked up at m -
        // 2. A negative index counts as not received.
        const int index = static_cast<int>(m) + k;
        return index >= 0 && Tracker().IsReceived(static_cast<std::uint32_t>(index));
    };
    if (received(kMemberRect))
        for (auto& c : searchRect) c.ReadChange(r, forward);
    if (received(kMemberBuoys) && !buoys.Playback(r, forward)) return k;
    if (received(kMemberFirst)) {
        firstLat.ReadChange(r, forward);
        firstLon.ReadChange(r, forward);
    }
    if (received(kMemberLast)) {
        lastLat.ReadChange(r, forward);
        lastLon.ReadChange(r, forward);
    }
    if (received(kMemberBearing)) lineBearing.ReadChange(r, forward);
    if (received(kMemberLength)) lineLength.ReadChange(r, forward);
    Tracker().Clear(kReplay, static_cast<int>(kMemberRect) + k, static_cast<int>(kMemberLength) + k);
    active = buoys.Count() != 0 ? 1 : 0;
    return k;
}

// ---- per-client change write ----

template <class Io>
void ClientLineMembers(Io& io, SonobuoyLine& line)
{
    // One routine serves both the writer and the reader, so the order of members cannot differ
    // between them.
    for (auto& c : line.searchRect) io.Value(SonobuoyLine::kMemberRect, c);
    io.List(SonobuoyLine::kMemberBuoys, line.buoys);
    io.Value(SonobuoyLine::kMemberFirst, line.firstLat);
    io.Value(SonobuoyLine::kMemberFirst, line.firstLon);
    io.Value(SonobuoyLine::kMemberLast, line.lastLat);
    io.Value(SonobuoyLine::kMemberLast, line.lastLon);
    io.Value(SonobuoyLine::kMemberBearing, line.lineBearing);
    io.Value(SonobuoyLine::kMemberLength, line.lineLength);
}

void SonobuoyLine::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, Tracker(), mask);
    ClientLineMembers(io, *this);
    io.Clear(kMemberRect, kMemberLength);
}

void SonobuoyLine::ReadClientChanges(ByteReader& r)
{
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, Tracker());
    ClientLineMembers(io, *this);
}
