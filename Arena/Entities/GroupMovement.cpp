// The group's reference point along its path, its speed (the slowest member's, held back while
// members close up), the formation re-layout, the threat axes and the ranges it reports.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "Event/EventTypes.h"
#include "Math/NavMath.h"
#include "Math/Sine.h"
#include "navigation/PathOrders.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"

namespace {
constexpr std::uint32_t kRelayoutInterval = 300;
constexpr std::uint32_t kFlagNoManeuver = 0x80000000;

RangeBearing RangeBearingTo(const LatLonPoint& from, const LatLonPoint& to)
{
    RangeBearing rb;
    NavMath::RangeAndBearing(from, to, rb);
    return rb;
}

std::uint32_t GameNow()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}
}  // namespace

// ---- speed ----

std::uint16_t Group::SetSpeed(std::uint16_t v, double x, bool refresh)
{
    const std::uint16_t c = speed;
    // While the members are being asked, this holds the whole ordered speed. It becomes the
    // difference only after the loop.
    speedReduction = static_cast<std::int16_t>(v);
    std::uint16_t e = v;
    for (Unit* m : MemberUnits()) {
        if (m->TypeLetter() == 'P') continue;
        if (const StationRecord* s = formation.Find(m->GetId()); s && s->state == StationRecord::kStopped) continue;
        const std::uint16_t r = m->SetSpeed(e, m->altitude, true);
        // Each answer lowers what the next member is asked for, and an answer of 0 is ignored so
        // that it can't stop the group. Ordered 20 with answers 20, 14 and 14 gives 14 and a
        // reduction of 6.
        if (r != 0) e = r;
    }
    speedReduction = static_cast<std::int16_t>(v - e);
    if (e != c) e = Unit::SetSpeed(e, x, refresh);
    UpdateFormation(c != e);
    return e;
}

void Group::RecomputeSettingSpeeds()
{
    Propulsion* p = GroupPropulsion();
    if (!p) return;
    // The bands must be opened first, because LimitSettingSpeedsByMember can only lower them.
    // Without this the limit of a slow member that has left would remain.
    for (int s = 0; s < Propulsion::kSettings; ++s) p->Band(s, 0).bandSpeed = kNoLimit;
    for (Unit* m : MemberUnits())
        if (m->TypeLetter() != 'P') LimitSettingSpeedsByMember(m->GetId());
}

void Group::LimitSettingSpeedsByMember(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    Propulsion* p = GroupPropulsion();
    // A member that can make no speed at setting 0 is left out, otherwise its zero would become
    // the limit of the group.
    if (!u || !p || u->GetMaxSpeedAtAltitude(0, u->altitude, true) == 0) return;
    for (int s = 0; s < Propulsion::kSettings; ++s) {
        const std::uint16_t limit = u->GetMaxSpeedAtAltitude(s, u->altitude, true);
        PropulsionBand& b = p->Band(s, 0);
        if (limit < b.bandSpeed) b.bandSpeed = limit;
    }
}

// ---- movement ----

void Group::UpdateMovement(std::uint32_t step)
{
    // Steps must stay below 256 seconds, as only the low byte is used.
    const std::uint16_t seconds = static_cast<std::uint16_t>(step & 0xFF);
    if (PathPoint* point = path.First()) {
        const Propulsion* p = GroupPropulsion();
        if (!p) return;
        // A stopped group's plant is off: its idle entry stands for it, so a stopped group on a
        // mission still drops its path.
        if (p->FindBand(std::max<int>(p->setting, throttle::kIdle), altitude) >= 0) {
            std::uint16_t s = speed;
            if (s == 0 && UnitMissionId(*this) > 2) {
                ClearPath();
                // The point belonged to the path just cleared, so the leg below must not touch it.
                point = nullptr;
            }
            if (point) {
                const RangeBearing rb = RangeBearingTo(location, point->location);
                // At range 0 there is no meaningful bearing, and the old course stands.
                if (rb.range != 0) course = static_cast<std::uint32_t>(rb.bearing);
                const bool reached = MoveToward(point->location, s, seconds, false);
                UpdateProjection();
                if (reached) {
                    // The point leaves the path before its events run, so they find the next point
                    // first in the path. It is deleted only after them because they read it. The
                    // re-layout then forms up on the next point.
                    path.Remove(point);
                    TriggerPathPointEvents(*point, GetId());
                    delete point;
                    PathsChanged() = true;
                    UpdateFormation(true);
                }
            }
        }
    } else if (!FindNextUnitEvent(Code(EventType::MissionManeuver), nullptr, GetId()) && !(Flags() & kFlagNoManeuver)) {
        ScheduleMissionManeuver(GetId());
    }

    UpdateTrackingAxes();
}

void Group::UpdateTrackingAxes()
{
    const std::vector<AxisContact> contacts = NetworkContacts();
    bool tracking = false;
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (axes[i].mode != Axis::kModeTracking) continue;
        tracking = true;
        UpdateAxisTracking(i, contacts);
    }
    // The bearings follow at every step, but stations move only after the interval.
    // UpdateFormation stamps the time, so after a layout at 1000 the next one comes from 1301 on.
    if (tracking && relayoutTime + kRelayoutInterval < GameNow()) UpdateFormation(true);
}

void Group::ClearPath()
{
    // The path has to be gone first: UpdateFormation then lays out around the group's own position
    // and stops it.
    Unit::ClearPath();
    UpdateFormation(true);
}

void Group::UpdateFormation(int relayout)
{
    LatLonPoint reference = location;
    const PathPoint* point = path.First();
    if (point) {
        reference = point->location;
        const RangeBearing rb = RangeBearingTo(location, reference);
        if (rb.range != 0) course = static_cast<std::uint32_t>(rb.bearing);
    }
    UpdateDataBlock();
    if (relayout) {
        // Axis 0 turns with the course only while there is a path; a group without one keeps its
        // last bearing.
        if (point) axes[0].bearing = static_cast<std::int32_t>(GetCourse());
        formation.LayOut(reference);
        relayoutTime = GameNow();
    }
    // Speed and reduction together give the ordered speed, however much of it is held back at the
    // moment. The branches below split it anew.
    const std::int32_t t = speed + speedReduction;
    const auto ordered = static_cast<std::uint16_t>(std::max(t, 0));
    if (CheckMembersOnStation(relayout)) {
        speedReduction = static_cast<std::int16_t>(ordered);
        Unit::SetSpeed(ordered, altitude, true);
        speedReduction = static_cast<std::int16_t>(ordered - speed);
    } else {
        // While members close up the group gives away 10, or half when ordered 20 or less: 30
        // becomes 20 and 16 becomes 8.
        const std::uint16_t h = ordered > 20 ? 10 : ordered / 2;
        const std::uint16_t r = Unit::SetSpeed(static_cast<std::uint16_t>(ordered - h), altitude, true);
        speedReduction = static_cast<std::int16_t>(r - speed + h);
    }
    if (!point) {
        // With no path the whole order moves into the reduction before the speed goes to 0. A
        // speed of 20 with a reduction of 10 is kept as 30, and the group takes it up again once
        // it has a path.
        speedReduction = static_cast<std::int16_t>(speed + speedReduction);
        Unit::SetSpeed(0, altitude, true);
    }
    UpdateDataBlock();
    // Issued last, so that the orders rest on the final speed and layout.
    formation.IssueKeepStationOrders();
}

void Group::MoveTo(const LatLonPoint& q)
{
    if (!IsLegalPoint(GetNavigationDomain(), q, sideId, navigationFlags)) return;
    SetLocation(q);
    UpdateProjection();
    // The walk has to live through the whole loop, since WalkableMember relies on it and a member
    // group's own MoveTo can come back round to this one.
    const MemberWalk walk(*this);
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
        const StationRecord* s = formation.Find(a->GetId());
        Unit* m = WalkableMember(a->GetId());
        if (!s || !m) continue;
        double x = 0, y = 0;
        MemberStationOffset(a->GetId(), x, y);
        const std::int32_t range = static_cast<std::int32_t>(std::lround(std::hypot(x, y)));
        const double angle = std::atan2(y, x);
        // The offset is relative to the course, so the course is added and the sum wrapped: a
        // station 90 degrees to the right on course 300 lies at 030.
        std::int64_t bearing = static_cast<std::int64_t>(std::llround(angle / (2 * M_PI) * kFullCircle)) + GetCourse();
        bearing %= kFullCircle;
        if (bearing < 0) bearing += kFullCircle;
        LatLonPoint point = q;
        NavMath::PointAtRangeBearing(range, point, q, static_cast<std::int32_t>(bearing));
        m->ClearPath();
        // A member whose own domain forbids its station point is put on the group's point instead.
        m->MoveTo(IsLegalPoint(m->GetNavigationDomain(), point, m->sideId, m->navigationFlags) ? point : q);
    }
    if (path.Count() != 0) SetUnitPath(PathPoint::CopyPath(path.First()), GetId());
}

// ---- ranges the group reports ----

bool Group::MemberStationOffset(std::uint16_t unitId, double& x, double& y) const
{
    const StationRecord* s = const_cast<Formation&>(formation).Find(unitId);
    if (!s) return false;
    std::int64_t m = s->MidBearing();
    const double d = s->MidRange();
    // Axes 1 and 2 hold true bearings, so the course is taken off to get an angle from ahead. Axis
    // 1 at 090, course 060 and a mid-bearing of 10 give 40 degrees.
    if (s->axisIndex != 0 && s->axisIndex < 3) m += axes[s->axisIndex].bearing - static_cast<std::int64_t>(GetCourse());
    m %= kFullCircle;
    if (m < 0) m += kFullCircle;
    const std::int64_t sn = FixedSine(m);
    const std::int64_t cs = Sine::Int_cos(m);
    // The sine and cosine carry 23 fraction bits, which the shift removes after the 64-bit
    // product.
    x = static_cast<double>((static_cast<std::int64_t>(d) * cs) >> 23);
    y = static_cast<double>((static_cast<std::int64_t>(d) * sn) >> 23);
    return true;
}

std::uint16_t Group::ProjectedMemberRange(bool sensor, std::uint32_t type, int flag) const
{
    const MemberWalk walk(*this);
    for (const AssetRec* a = members.First(); a; a = IDListOf<AssetRec>::Next(a)) {
        Unit* m = WalkableMember(a->GetId());
        if (!m) continue;
        const double v = sensor ? m->GetMaxSensorRange(type) : m->GetWeaponRange(type, flag);
        double x = 0, y = 0;
        if (!MemberStationOffset(a->GetId(), x, y)) continue;
        x /= 24576;
        y /= 24576;
        if (-x < v && y < v) {
            // How far ahead of the reference point the member's circle reaches along the course. A
            // member 3 ahead and 3 to the side with a range of 5 gives 3 + 4 = 7. The first member
            // in list order with a positive result decides, so this is not a maximum over the
            // members.
            const double r = x + std::sqrt(std::max(0.0, v * v - y * y));
            if (r > 0) return static_cast<std::uint16_t>(std::min(r, 65535.0));
        }
    }
    return 0;
}

std::uint16_t Group::GetWeaponRange(std::uint32_t type, int flag) const { return ProjectedMemberRange(false, type, flag); }
std::uint16_t Group::GetMaxSensorRange(std::uint32_t type) const { return ProjectedMemberRange(true, type, 0); }

void Group::UpdateDataBlock()
{
    char label[8];
    // The format pads or cuts the name to exactly five characters, which the fixed-length copy
    // below depends on.
    std::snprintf(label, sizeof label, "%-5.5s", name.c_str());
    std::memcpy(dataBlockLabel, label, 5);
    dataBlockLabel[5] = '\0';
    // The remainders here and below hold the texts to three and four digits.
    std::snprintf(dataBlockCourse, sizeof dataBlockCourse, "%03u", static_cast<unsigned>(GetCourse() / 245760) % 1000);
    std::snprintf(dataBlockSpeed, sizeof dataBlockSpeed, "%04u", static_cast<unsigned>(speed) % 10000);
}

// ---- threat axes ----

std::vector<AxisContact> Group::NetworkContacts() const
{
    // The networks keep no contacts of their own yet: nothing to weigh or track.
    return {};
}

void Group::UpdateAxisTracking(std::uint32_t i, const std::vector<AxisContact>& contacts)
{
    if (i > 2 || networkId == 0 || axes[i].mode != Axis::kModeTracking) return;
    // When the tracked contact is not among these, the axis keeps its last bearing.
    for (const AxisContact& c : contacts) {
        if (c.id != axes[i].contactId) continue;
        axes[i].bearing = RangeBearingTo(location, c.position).bearing;
        return;
    }
}

void Group::EvaluateThreatAxes(const std::vector<AxisContact>& contacts)
{
    if (networkId == 0) return;
    bool fixed2 = axes[2].fixed != 0, fixed1 = axes[1].fixed != 0;
    // Planning comes before the contacts are counted, so it also runs when there are none. For a
    // player's unit the assistance bits decide which half is done; other units get both.
    if (replan) {
        if (IsPlayerUnit(*this)) {
            const std::uint32_t xo = ExecutiveOfficerAssistance();
            const bool plan = (xo & 0x40) != 0, reassign = (xo & 0x20) != 0;
            if (plan || reassign) PlanAirAssets(plan, reassign);
        } else {
            PlanAirAssets(true, true);
        }
    }
    const Side* current = GetCurrentSide();
    // On the current side the axes are re-aimed only when the assistance setting allows it.
    if (current && current->GetId() == sideId && !(ExecutiveOfficerAssistance() & 0x10)) return;

    std::size_t counted = 0;
    for (const AxisContact& c : contacts)
        if (c.category & ~0x2808u) ++counted;
    if (counted == 0) return;

    struct Entry {
        std::int32_t bearing;
        std::int64_t weight;
        std::int64_t total = 0;
        int sector = 0;
    };
    std::vector<Entry> entries;
    bool covered1 = false, covered2 = false;
    Arena* world = CurrentWorld();
    for (const AxisContact& c : contacts) {
        if (entries.size() >= counted) break;
        if (!(c.category & ~0x2818u)) continue;
        const RangeBearing rb = RangeBearingTo(location, c.position);
        std::int64_t w = c.threat;
        // A threat of 80 counts 0 from a friendly side, 40 from one that is not hostile and 80
        // from a hostile one. An unknown side keeps the full value.
        if (c.sideId != 0 && world) {
            SideManager& sides = world->Sides();
            if (sides.AreFriendly(sideId, c.sideId)) w = 0;
            else if (sides.GetPosture(sideId, c.sideId) != SideManager::Posture::Hostile) w /= 2;
        }
        if (c.uncertain) {
            const std::int64_t n = rb.range / 4096;
            // Uncertain contacts fade with range: at n = 300 the factor is 80 percent, so 80
            // becomes 64, and from 1100 on the weight is 0.
            w = n < 1100 ? w * ((1100 - n) / 10) / 100 : 0;
        }
        Entry e{rb.bearing, w};
        // Axis 2 is tested first, so a contact inside both sectors counts as covered by axis 2
        // alone.
        if (axes[2].InSector(rb.bearing)) {
            e.sector = 2;
            covered2 = true;
        } else if (axes[1].InSector(rb.bearing)) {
            e.sector = 1;
            covered1 = true;
        }
        entries.push_back(e);
    }
    std::int64_t total = 0, inSector = 0;
    for (const Entry& e : entries) {
        total += e.weight;
        if (e.sector) inSector += e.weight;
    }
    const std::int64_t p = total ? inSector * 100 / total : 0;
    // The axes stay as they are when they hold over half the weight and each one free to move
    // covers a contact, or when they hold over 98 percent regardless.
    if ((p > 50 && (fixed2 || covered2) && (fixed1 || covered1)) || p > 98) return;

    // The bearing that gathers the most weight within the axis's half-width (around the circle).
    auto aim = [&](Axis& axis) {
        for (Entry& e : entries) {
            e.total = 0;
            for (const Entry& o : entries)
                if (CircularBearingDifference(e.bearing, o.bearing) <= axis.halfWidth) e.total += o.weight;
        }
        const Entry* best = nullptr;
        for (const Entry& e : entries)
            if (!best || e.total > best->total) best = &e;
        // Equal totals keep the earlier contact. If no contact has any weight the axis is not
        // turned.
        if (best && best->total >= 1) axis.bearing = best->bearing;
    };
    if (!fixed2) aim(axes[2]);
    for (Entry& e : entries) {
        // What axis 2 now covers loses its weight, so axis 1 turns to the remaining threat and not
        // to the same contacts.
        if (axes[2].InSector(e.bearing)) e.weight = 0;
        e.total = 0;
    }
    if (!fixed1) aim(axes[1]);
    UpdateFormation(true);
}
