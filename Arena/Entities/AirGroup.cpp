/*
 * Makes several aircraft act as one unit. Questions go to the guide or to the members, whose
 * answers are combined, for instance as the largest or smallest, and orders for speed and altitude
 * are handed down to them. UpdateMovement takes altitude and speed from the guide, then follows
 * the group's path, or sits on the guide while the group is launching, forming up or without a
 * path. The flags that steer this choice are saved, replayed and sent to clients after the base
 * class's data, so reading must keep the order of writing.
 */
#include "Arena/Entities/AirGroup.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/GameEvent.h"
#include "Math/NavMath.h"
#include "common/ClientDelta.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
constexpr std::uint16_t kAirStation = 9;
constexpr std::uint32_t kFlagNoManeuver = 0x80000000;

}  // namespace

bool AirGroup::StoresFlagsByte(const FormatVersion& v)
{
    return v > FormatVersion(2, 0, 1, 0) && !(v == FormatVersion(2, 0, 2, 0));
}

AirGroup::AirGroup() : Group('A', kNameText) {}

Unit* AirGroup::FindUnitOf(std::uint16_t id) { return FindUnit(id); }

// ---- membership ----

void AirGroup::AddMember(std::uint16_t unitId, const StationRecord* templ)
{
    Unit* u = FindUnit(unitId);
    // Only units of type 'P' on the group's own side may join; others are turned away without an
    // error.
    if (!u || u->TypeLetter() != 'P' || u->sideId != sideId) return;
    // A group that has a guide sets the newcomer to the guide's altitude; one without takes its
    // mission, altitude, performance and speed from the newcomer instead.
    if (Unit* g = Guide()) {
        u->SetAltitude(g->altitude);
    } else if (!IsMember(unitId)) {
        if (Side* side = FindSide(sideId)) {
            const std::uint16_t mission = side->operations.MissionOf(unitId);
            if (mission) side->operations.AssignUnit(GetId(), mission);
        }
        // Done before the performance is copied, because a change of altitude makes
        // RecomputeSettingSpeeds rewrite the speeds of band 0.
        SetAltitude(u->altitude);
        Propulsion* mine = GroupPropulsion();
        // An aircraft with no propulsion running still has figures to copy, so its first
        // propulsion stands in.
        const Propulsion* theirs = u->CurrentPropulsion() ? u->CurrentPropulsion() : u->propulsion.First();
        if (mine && theirs) {
            for (std::size_t i = 0; i < mine->performance.size(); ++i) {
                mine->performance[i].maxAltitude = theirs->performance[i].maxAltitude.Get();
                mine->performance[i].minAltitude = theirs->performance[i].minAltitude.Get();
                mine->performance[i].bandSpeed = theirs->performance[i].bandSpeed.Get();
            }
        }
        if (airFlags & kLaunching) SetSpeed(GetMaxSpeedAtAltitude(0, altitude, true), altitude, true);
        else SetSpeed(u->speed, altitude, true);
    }
    if (templ) {
        Group::AddMember(unitId, templ);
    } else {
        // Without a template the newcomer gets a default station and is put at the group's own
        // position; with one, this function does not move it.
        auto station = StationRecord::Create(kAirStation);
        station->outerRange.SetRaw(4096);
        station->innerRange.SetRaw(0);
        station->bearingA.SetRaw(kFullCircle - 1);
        station->bearingB.SetRaw(1);
        station->axisIndex.SetRaw(0);
        u->SetLocation(location);
        Group::AddMember(unitId, station.get());
    }
    SensorsChanged();
    RefreshRings();
}

void AirGroup::RemoveMember(std::uint16_t unitId)
{
    // Looked up before the removal, as the answer is needed afterwards: a group emptied by
    // removing an existing unit skips the refresh, while removing an id that names no unit still
    // refreshes.
    const bool existed = FindUnit(unitId) != nullptr;
    Group::RemoveMember(unitId);
    if (!existed || members.Count() != 0) {
        SensorsChanged();
        RefreshRings();
    }
}

void AirGroup::SetMemberStationKind(std::uint16_t unitId, std::uint16_t kind)
{
    // Station kinds other than these two are ignored without notice.
    if (kind == kAirStation || kind == StationRecord::kAssigned) Group::SetMemberStationKind(unitId, kind);
}

void AirGroup::RecomputeSettingSpeeds()
{
    Propulsion* p = GroupPropulsion();
    if (!p) return;
    // Each setting starts at the limit and every member may lower it, so the slowest one sets the
    // group's speed: members with 480 and 420 give 420. Without members the limit stays.
    for (int s = 0; s < Propulsion::kSettings; ++s) p->Band(s, 0).bandSpeed = kAirSpeedLimit;
    // An aircraft's Idle speed of 0 is a real figure, not a missing plant: skipped as the surface rule
    // skips it, a group of such aircraft would make any speed at Idle and, at Idle, sit on its guide.
    for (Unit* m : MemberUnits())
        for (int s = 0; s < Propulsion::kSettings; ++s) {
            PropulsionBand& b = p->Band(s, 0);
            b.bandSpeed = std::min<std::uint16_t>(b.bandSpeed, m->GetMaxSpeedAtAltitude(s, m->altitude, true));
        }
}

bool AirGroup::CheckMembersOnStation(bool relayout)
{
    const bool on = formation.CheckOnStation(relayout);
    // ClearBits is given the bits to keep, hence the inverted mask. While kFormingUp is set,
    // UpdateMovement keeps the group on its guide instead of on its path.
    if (on) airFlags.ClearBits(static_cast<std::uint8_t>(~kFormingUp));
    else airFlags.SetBits(kFormingUp);
    return on;
}

void AirGroup::PassOrderToMembers(const GameEvent& order)
{
    if (!IsPlayerUnit(*this)) return;
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
        // An order handed round a membership cycle would come back for ever.
        if (const auto* g = dynamic_cast<const Group*>(FindUnit(a->GetId())); g && g->Holds(GetId())) continue;
        // Each member gets a copy of its own, since the unit id written into it differs from
        // member to member.
        GameEvent* e = order.Clone();
        if (!e) return;
        e->SetUnitId(a->GetId());
        ScheduleEvent(e);
    }
}

void AirGroup::SetLaunching(bool launching)
{
    if (launching) {
        airFlags.SetBits(kLaunching);
    } else {
        // Cleared before the calls below, because SetSpeed can return early while kLaunching is
        // set and would then leave the speed as it was.
        airFlags.ClearBits(static_cast<std::uint8_t>(~kLaunching));
        if (members.Count() != 0) {
            if (path.Count() != 0) {
                SetSpeed(GetMaxSpeedAtAltitude(1, altitude, true), altitude, true);
                UpdateFormation(true);
            } else {
                // With aircraft but no path the group has nowhere to go, so a mission maneuver is
                // asked for; a group that ends its launch empty is scheduled for deletion instead.
                ScheduleMissionManeuver(GetId());
            }
        } else {
            ScheduleDeletion(0);
        }
    }
    // Runs in both cases without a new layout: it only checks the stations again and issues the
    // orders to keep them.
    UpdateFormation(false);
}

std::uint16_t AirGroup::GuideHome() const
{
    const Unit* g = Guide();
    return g ? g->GetHomeUnitId() : 0;
}

// ---- speed and movement ----

std::uint16_t AirGroup::SetSpeed(std::uint16_t v, double x, bool refresh)
{
    const Propulsion* current = CurrentPropulsion();
    // During a launch at unchanged altitude the asked speed is handed straight back, and neither
    // the group's own speed nor the members' are touched.
    if (current && current->setting != throttle::kOff && x == altitude && (airFlags & kLaunching)) {
        SetWeaponDisplayRing(1);
        return v;
    }
    const std::uint16_t c = speed;
    const std::uint16_t h = GetMaxSpeedAtAltitude(0, x, true);
    std::uint16_t e = v;
    for (Unit* m : MemberUnits()) {
        // Members whose station is stopped are not given the new speed and have no say in it.
        if (const StationRecord* s = formation.Find(m->GetId()); s && s->state == StationRecord::kStopped) continue;
        const std::uint16_t r = m->SetSpeed(e, m->altitude, true);
        // The speed a member returns becomes the one asked of the next: asked for 500, a first
        // member that answers 450 makes the second be asked for 450. An answer of 0 is passed
        // over, so it cannot stop the whole group.
        if (r != 0) e = r;
    }
    // Formation work is done only when the speed really changes; a full layout follows only when
    // the result exceeds the group's maximum at setting 0, taken before the change.
    if (e != c) {
        e = Unit::SetSpeed(e, x, refresh);
        speedReduction = 0;
        UpdateFormation(e > h);
    }
    SetWeaponDisplayRing(1);
    return e;
}

void AirGroup::UpdateMovement(std::uint32_t step)
{
    Unit* g = Guide();
    if (g) {
        SetAltitude(g->altitude);
        // The guide's speed is run through the group's SetSpeed and the result written back, so
        // the guide does not outrun what the members answered.
        g->speed = SetSpeed(g->speed, altitude, true);
    }
    const Propulsion* current = CurrentPropulsion();
    PathPoint* point = path.First();
    // The group steers by its own path only when it is neither launching nor forming up and not at
    // idle; otherwise the branch below places it on its guide.
    if (point && !(airFlags & (kLaunching | kFormingUp)) && (!current || current->setting != throttle::kIdle)) {
        RangeBearing rb;
        NavMath::RangeAndBearing(location, point->location, rb);
        // At range 0 there is no meaningful bearing to the point, so the old course is kept.
        if (rb.range != 0) course = static_cast<std::uint32_t>(rb.bearing);
        const Propulsion* p = GroupPropulsion();
        // Without a performance band for this altitude the group does not move this step. Settings
        // below idle are looked up as idle.
        if (p && p->FindBand(std::max<int>(p->setting, throttle::kIdle), altitude) >= 0) {
            if (MoveToward(point->location, speed, static_cast<std::uint16_t>(step & 0xFF), false)) {
                // A reached point is first taken off the path, so that the new layout looks to the
                // next one. Its events are triggered before it is deleted, because they still read
                // it.
                path.Remove(point);
                TriggerPathPointEvents(*point, GetId());
                delete point;
                PathsChanged() = true;
                UpdateFormation(true);
            }
            UpdateProjection();
        }
    } else if (g) {
        SetLocation(g->location);
        UpdateProjection();
        course = g->course.Get();
        speed = g->speed.Get();
        // This branch runs on every step spent on the guide, so an event already waiting must stop
        // another from being queued.
        if (!FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, GetId()) && !(Flags() & kFlagNoManeuver))
            ScheduleMissionManeuver(GetId());
    }
    UpdateDataBlock();
}

void AirGroup::UpdateFormation(int relayout)
{
    const PathPoint* point = path.First();
    // The formation is laid out towards the next path point, or around the group's own position
    // when the path is empty. Stations are checked after that and orders issued last, so both work
    // from the new layout.
    if (relayout) formation.LayOut(point ? point->location : location);
    CheckMembersOnStation(relayout);
    UpdateDataBlock();
    formation.IssueKeepStationOrders();
}

void AirGroup::MoveTo(const LatLonPoint& p)
{
    Unit::MoveTo(p);
    // Members go to the position the group holds after its own move, so the base class's move has
    // to come first.
    for (Unit* m : MemberUnits()) m->MoveTo(location);
    UpdateFormation(true);
}

void AirGroup::SetOrderedAltitude(double x)
{
    // Only an empty group changes altitude directly. Otherwise the members get the order, and
    // UpdateMovement brings the group along by copying the guide's altitude.
    if (members.Count() == 0) SetAltitude(x);
    for (Unit* m : MemberUnits()) m->SetOrderedAltitude(x);
}

double AirGroup::GetOrderedAltitude() const
{
    const auto all = MemberUnits();
    // The first member speaks for the group; an empty group answers with its present altitude.
    return all.empty() ? altitude.Get() : all.front()->GetOrderedAltitude();
}

void AirGroup::SetAltitude(double x)
{
    const double before = altitude;
    Group::SetAltitude(x);
    // Members' top speeds depend on altitude, so the group's are worked out again, but only when
    // the stored value has changed.
    if (altitude != before) RecomputeSettingSpeeds();
    SensorsChanged();
    SetWeaponDisplayRing(1);
}

// Narrows the range to what all members can use, asking each one with the caller's original
// limits: 100 to 9000 and 500 to 6000 give 500 to 6000. Ranges that do not meet come out reversed,
// so 100 to 400 and 500 to 900 give low 500 and high 400. Without members the limits are left as
// they came.
template <class Ask>
void AirGroup::NarrowAltitudes(double& low, double& high, Ask ask)
{
    bool any = false;
    double lo = low, hi = high;
    for (Unit* m : MemberUnits()) {
        double l = low, h = high;
        ask(*m, l, h);
        lo = any ? std::max(lo, l) : l;
        hi = any ? std::min(hi, h) : h;
        any = true;
    }
    low = lo;
    high = hi;
}

void AirGroup::GetAttackAltitudeRange(Contact& contact, double& low, double& high)
{
    NarrowAltitudes(low, high, [&](Unit& m, double& l, double& h) { m.GetAttackAltitudeRange(contact, l, h); });
}

void AirGroup::GetAttackAltitudeRangeFor(std::uint32_t types, double& low, double& high)
{
    NarrowAltitudes(low, high, [&](Unit& m, double& l, double& h) { m.GetAttackAltitudeRangeFor(types, l, h); });
}

bool AirGroup::AllMembersReady()
{
    // One member that is not ready decides the answer; a group without members counts as ready.
    for (Unit* m : MemberUnits())
        if (!m->ReservedQueryB()) return false;
    return true;
}

// ---- what the members answer ----

void AirGroup::GetPerformanceRange(int setting, double& lowest, double& highest) const
{
    lowest = highest = 0;
    if (const Unit* g = Guide()) g->GetPerformanceRange(setting, lowest, highest);
}

void AirGroup::RefreshRings()
{
    for (std::uint32_t t : {2u, 4u, 8u, 1u}) SetWeaponDisplayRing(t);
}

void AirGroup::SetWeaponDisplayRing(std::uint32_t t)
{
    // Picks the field once, so the same loop serves the group and its members whatever the target
    // type.
    Datatype<std::uint16_t> Platform::*ring = nullptr;
    switch (t) {
    case 1: ring = &Platform::surfaceRing; break;
    case 2: ring = &Platform::submarineRing; break;
    case 8: ring = &Platform::missileRing; break;
    case 4: case 8192: case 8204: ring = &Platform::aircraftRing; break;
    default: RaiseFatalError("Invalid target type in SetWeaponDisplayRing(" + std::to_string(t) + ")");
    }
    // Starting from 0 lets the ring shrink after a member has left. The members' rings are read as
    // they stand and not worked out again here.
    this->*ring = 0;
    for (Unit* m : MemberUnits()) this->*ring = std::max((this->*ring).Get(), (m->*ring).Get());
}

void AirGroup::SetAttackRole(std::uint32_t role)
{
    for (Unit* m : MemberUnits()) m->SetAttackRole(role);
}

std::uint16_t AirGroup::CountWeapons(std::uint32_t type) const
{
    // Added up in 32 bits and capped at 65535, so a large total does not wrap to a small one.
    std::uint32_t n = 0;
    for (Unit* m : MemberUnits()) n += m->CountWeapons(type);
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(n, 0xFFFF));
}

std::uint16_t AirGroup::GetWeaponRange(std::uint32_t type, int) const
{
    std::uint16_t best = 0;
    for (Unit* m : MemberUnits()) best = std::max(best, m->GetWeaponRange(type, 0));
    return best;
}

std::uint16_t AirGroup::GetMinWeaponRange(std::uint32_t type) const
{
    // A group without members answers kNoLimit, the starting value that any smaller range
    // replaces.
    std::uint16_t least = kNoLimit;
    for (Unit* m : MemberUnits()) least = std::min(least, m->GetMinWeaponRange(type));
    return least;
}

std::uint16_t AirGroup::GetMaxSensorRange(std::uint32_t type) const
{
    const Unit* g = Guide();
    return g ? g->GetMaxSensorRange(type) : 0;
}

bool AirGroup::CanDetectTargetType(std::uint32_t type)
{
    Unit* g = Guide();
    return g && g->CanDetectTargetType(type);
}

std::int32_t AirGroup::GetFuelCapacity(std::uint32_t kind)
{
    std::int32_t r = 0;
    for (Unit* m : MemberUnits()) r = m->GetFuelCapacity(kind);
    return r;
}

std::int32_t AirGroup::GetFuelSpace(std::uint32_t kind)
{
    std::int32_t r = 0;
    for (Unit* m : MemberUnits()) r = m->GetFuelSpace(kind);
    return r;
}

std::int32_t AirGroup::GetSpareFuel(std::uint32_t kind)
{
    std::int32_t r = 0;
    for (Unit* m : MemberUnits()) r = m->GetSpareFuel(kind);
    return r;
}

// Divides an amount among the members, dividing what is still left anew at each one, so a member
// that takes less passes the rest on to those after it. Returns the total really taken or given,
// which can be less than asked when the last members fall short.
template <class Ask>
std::int32_t AirGroup::ShareOut(std::int32_t amount, Ask ask)
{
    const auto all = MemberUnits();
    std::int32_t done = 0;
    std::int64_t left = amount;
    std::size_t waiting = all.size();
    for (Unit* m : all) {
        // Rounded up, so nothing is lost to division: 10 among 3 gives 4, 3 and 3. If the first
        // manages only 1, the others are asked for 5 and 4. The 64-bit sum cannot overflow for
        // large amounts, and with no members the division is never reached.
        const std::int64_t share = (left + static_cast<std::int64_t>(waiting) - 1) / static_cast<std::int64_t>(waiting);
        const std::int32_t got = ask(*m, static_cast<std::int32_t>(share));
        done += got;
        left -= got;
        --waiting;
    }
    return done;
}

std::int32_t AirGroup::TakeFuel(std::int32_t amount, std::uint32_t kind, bool thousandths)
{
    return ShareOut(amount, [&](Unit& m, std::int32_t a) { return m.TakeFuel(a, kind, thousandths); });
}

std::int32_t AirGroup::AddFuel(std::int32_t amount, std::uint32_t kind)
{
    return ShareOut(amount, [&](Unit& m, std::int32_t a) { return m.AddFuel(a, kind); });
}

// ---- records ----

void AirGroup::BindTracker(TrackSet mask)
{
    Group::BindTracker(mask);
    // The tracker needs a slot for the flags member before airFlags is bound to it.
    m_tracker.Reset(kFlagsMember + 1);
    airFlags.Bind(&m_tracker, mask, kFlagsMember);
}

void AirGroup::RecordChanges(ByteWriter& w)
{
    Group::RecordChanges(w);
    if (m_tracker.IsMemberChanged(kReplay, kFlagsMember)) airFlags.WriteChange(w);
    // Only the replay channel is cleared, so a change still waiting to go to clients is not lost.
    m_tracker.Clear(kReplay, kFlagsMember, kFlagsMember);
}

int AirGroup::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Group::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    // The base class returns how far the recorded member numbers are shifted, and the flags are
    // looked up with the same shift. A negative result is skipped, as it would turn into a huge
    // index.
    const std::int64_t i = static_cast<std::int64_t>(kFlagsMember) + k;
    if (i >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(i))) airFlags.ReadChange(r, forward);
    if (i >= 0) m_tracker.Clear(kReplay, static_cast<int>(i), static_cast<int>(i));
    return k;
}

void AirGroup::Write(ByteWriter& w)
{
    Group::Write(w);
    w.u8(airFlags);
}

bool AirGroup::Read(ByteReader& r)
{
    if (!Group::Read(r)) return false;
    const Session* session = CurrentSession();
    // With no session there is no file version to ask, so the byte is taken to be there. For
    // versions without it the flags keep the value they had.
    if (!session || StoresFlagsByte(session->fileVersion)) {
        const std::uint8_t f = r.u8();
        if (!r.ok()) return false;
        airFlags.SetRaw(f);
    }
    return true;
}

// Writer and reader both go through this one list, so the two sides cannot differ in members or
// order.
template <class Io>
void AirGroup::ClientMembers(Io& io)
{
    io.Value(kFlagsMember, airFlags);
}

void AirGroup::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Group::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    // Cleared once written, so that the next call sends the flags only if they change again.
    io.Clear(kFlagsMember, kFlagsMember);
}

void AirGroup::ReadClientChanges(ByteReader& r)
{
    Group::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}
