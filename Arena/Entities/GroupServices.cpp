/*
 * Resolves unit and group ids and carries out group commands on them: forming, joining and
 * detaching units, setting the threat axes and editing member stations. Grouping starts with a
 * list of ids, settles on an anchor or seed unit, and ends in a new group event or in AddMember on
 * an existing group. Station edits find the member's record, change it, copy it to the matching
 * flying air station and then update the formation, in that order. On a client build, detaching
 * and JoinUnitToGroup send a request and leave the local group untouched. Ids that resolve to
 * nothing make a command do nothing.
 */
#include "Arena/Entities/GroupServices.h"

#include <algorithm>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "Event/MissionEvents.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "Math/NavMath.h"
#include "gameui/Game2UI.h"
#include "Arena/XOAssistance.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"

namespace {
constexpr std::int32_t kAirGroupReach = 20479;  // 5 nm

Side* SideOf(const Unit& u) { return FindSide(u.sideId); }

/// The selected unit of the player's side and its group with the member's station.
struct SelectedMember {
    Unit* unit = nullptr;
    Group* group = nullptr;
    StationRecord* station = nullptr;
};
// Fills the fields in order and stops at the first one missing. A non-null station therefore means
// that unit and group are set too, which is why callers test only the station.
SelectedMember Selected()
{
    SelectedMember s;
    const Side* side = GetCurrentSide();
    if (!side) return s;
    s.unit = FindUnit(side->operations.CurrentUnit());
    if (!s.unit || s.unit->groupId == 0) return s;
    s.group = FindGroup(s.unit->groupId);
    if (s.group) s.station = s.group->FindMemberStation(s.unit->GetId());
    return s;
}

// A flying member's station exists twice, in the formation and in the group's airStations. This
// carries the geometry, kind and axis over to the second record. State and id stay, since they tie
// that record to the aircraft.
void UpdateAirStationCopy(Group& g, std::uint16_t memberId)
{
    const StationRecord* s = g.FindMemberStation(memberId);
    if (!s) return;
    for (StationRecord* a = g.airStations.list.First(); a; a = IDListOf<StationRecord>::Next(a)) {
        if (a->state != StationRecord::kFlying || a->GetId() != memberId) continue;
        a->bearingA = s->bearingA.Get();
        a->bearingB = s->bearingB.Get();
        a->outerRange = s->outerRange.Get();
        a->innerRange = s->innerRange.Get();
        a->kind = s->kind.Get();
        a->axisIndex = s->axisIndex.Get();
        return;
    }
}

/// Builds and runs at once the event that forms a group around the given units.
void FormGroupAround(Unit& anchor, char letter, std::uint16_t first, std::uint16_t second, std::uint16_t third = 0)
{
    auto* point = new PathPoint();
    point->SetLocation(anchor.location);
    NewUnitEvent e("Grp.", letter, static_cast<std::uint8_t>(anchor.sideId), 0, 0, point, first, second, third, 0);
    // Handled here and not scheduled, because FormAirGroups looks at the seed's groupId straight
    // after joining.
    e.HandleEvent();
}

// True for an air group and for a single aircraft, but not for groups of another letter.
bool IsAircraftLike(const Unit& u) { return u.GroupType() == 'A' || (u.GroupType() == 0 && u.TypeLetter() == 'P'); }
}  // namespace

// Groups are units and share their id space. The cast relies on a nonzero GroupType, so a plain
// unit's id yields null just as 0 does.
Group* FindGroup(std::uint16_t groupId)
{
    Unit* u = groupId ? FindUnit(groupId) : nullptr;
    return u && u->GroupType() ? static_cast<Group*>(u) : nullptr;
}

// Returns the group's letter, such as 'A', and not a plain yes or no. A single or unknown unit
// gives 0.
char IsGroupUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    return u ? u->GroupType() : 0;
}

// A group answers with its own id and a member with its group's, so two results can be compared
// whichever of the two was passed. 0 means no group.
std::uint16_t GetUnitGroupId(std::uint16_t unitId)
{
    const Unit* u = unitId ? FindUnit(unitId) : nullptr;
    if (!u) return 0;
    return u->GroupType() ? u->GetId() : u->groupId.Get();
}

// The result is the kind of the member's station, not a group id. It is 0 without a group or a
// station.
std::uint16_t UnitHasGroup(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u || u->groupId == 0) return 0;
    Group* g = FindGroup(u->groupId);
    const StationRecord* s = g ? g->FindMemberStation(unitId) : nullptr;
    return s ? s->kind.Get() : 0;
}

std::uint16_t UnitMissionId(const Unit& u)
{
    const Side* side = SideOf(u);
    return side ? side->operations.MissionOf(u.GetId()) : 0;
}

std::uint32_t ExecutiveOfficerAssistance() { return XOAssistance(); }

void TriggerPathPointEvents(PathPoint& point, std::uint16_t unitId)
{
    while (GameEvent* e = point.events.First()) {
        // The event leaves the point's list before it is scheduled, so it is not held in two
        // places. This also moves the loop on, as it takes the head until the list is empty.
        point.events.Remove(e);
        e->SetUnitId(unitId);
        ScheduleEvent(e);
    }
}

// A group whose path ran out asks its mission for the next manoeuvre.
void ScheduleMissionManeuver(std::uint16_t unitId) { ScheduleEvent(new MissionManeuverEvent(unitId)); }

// While this event is pending, FormAirGroups keeps the aircraft out of new groupings.
void ScheduleLandAircraft(std::uint16_t aircraftId, std::uint16_t homeId)
{
    auto* e = new LandAircraftEvent();
    e->SetUnitId(aircraftId);
    e->SetHost(homeId);
    ScheduleEvent(e);
}

void DetachUnitFromGroup(std::uint16_t memberId, std::uint16_t groupId)
{
    Group* g = FindGroup(groupId);
    if (!g) return;
    // A client only asks for the change. The removal and the message below belong to the other
    // builds.
    if (missions::GetBuild() == missions::Build::Client) return SendGroupDetach(memberId, groupId);
    g->RemoveMember(memberId);
    Unit* m = FindUnit(memberId);
    if (!m) return;
    m->UpdateDataBlock();
    // The group's name can still be read after its last member has left, because the group stays
    // in the world until its scheduled deletion.
    const std::string text = std::string(m->GetDataBlockLabel()) + " " + m->name.substr(0, 31) +
                             " has been detached from " + g->name.substr(0, 31) + ".";
    ShowUnitMessage(text, g->sideId, g->networkId, 0x20);
}

// Brings a unit into the target's group, or founds one if the target is single. Both must share
// side and network, and the target must be the player's. The template station is used only when an
// existing group takes the unit.
void JoinUnits(std::uint16_t targetId, std::uint16_t unitId, const StationRecord* templ)
{
    Unit* a = FindUnit(targetId);
    Unit* b = FindUnit(unitId);
    if (!a || !b || a->TypeLetter() == 'W' || b->TypeLetter() == 'W') return;
    if (a->networkId != b->networkId || a->sideId != b->sideId || !IsPlayerUnit(*a)) return;
    if (b->GroupType()) {
        auto* dissolving = static_cast<Group*>(b);
        // Removing the last member schedules the group's deletion; it stays in the world until then.
        while (const AssetRec* first = dissolving->members.First()) {
            // The id is copied first because RemoveMember takes the record away. If the target was
            // single, the first member founds a group with it, and later ones find that group
            // through the target's groupId.
            const std::uint16_t member = first->GetId();
            dissolving->RemoveMember(member);
            JoinUnits(targetId, member, nullptr);
        }
        return;
    }
    Group* group = nullptr;
    if (a->GroupType()) {
        group = static_cast<Group*>(a);
    } else if (a->groupId == 0) {
        const bool air = a->TypeLetter() == 'P' && b->TypeLetter() == 'P';
        // The target decides first: type 'F' gives 'B' whatever joins it, two aircraft give 'A',
        // and other pairs give 'G'.
        const char letter = a->TypeLetter() == 'F' ? 'B' : air ? 'A' : 'G';
        // An air group takes its two aircraft as first and third value with air-intercept stations.
        if (air) FormGroupAround(*a, letter, targetId, 0, unitId);
        else FormGroupAround(*a, letter, targetId, unitId);
        return;
    } else {
        group = FindGroup(a->groupId);
        if (!group) return;
    }
    // The unit leaves its old group first, so that it does not belong to two.
    if (b->groupId != 0)
        if (Group* old = FindGroup(b->groupId)) old->RemoveMember(unitId);
    group->AddMember(unitId, templ);
}

// Unlike JoinUnits, this needs an existing group and does not found one. It refuses groups as
// joining units, and a unit already in the group returns early, keeping its current station.
void JoinUnitToGroup(std::uint16_t unitId, std::uint16_t groupId, const StationRecord* station)
{
    Unit* u = FindUnit(unitId);
    Group* group = FindGroup(groupId);
    if (!u || !group || unitId == groupId || u->TypeLetter() == 'W' || u->GroupType() || u->sideId != group->sideId) return;
    if (u->groupId == groupId) return;
    // A client's groups are the server's: only the player's own units are asked for.
    if (missions::GetBuild() == missions::Build::Client) {
        const Side* side = FindSide(u->sideId);
        if (side != nullptr && side->playerFlag) SendAddUnitToGroup(station, groupId, unitId);
        return;
    }
    if (u->groupId != 0)
        if (Group* old = FindGroup(u->groupId)) old->RemoveMember(unitId);
    group->AddMember(unitId, station);
}

// Drops ids that are unknown, of type 'W' or not the player's, then gathers the rest around the
// first unit that is not an aircraft. For an aircraft followed by two ships, the first ship is the
// anchor and the other two join it. A selection of aircraft alone is left to FormAirGroups.
void GroupUnitList(std::vector<std::uint16_t> ids)
{
    Unit* anchor = nullptr;
    std::vector<std::uint16_t> kept;
    for (std::uint16_t id : ids) {
        Unit* u = FindUnit(id);
        if (!u || u->TypeLetter() == 'W' || !IsPlayerUnit(*u)) continue;
        kept.push_back(id);
        if (!anchor && !IsAircraftLike(*u)) anchor = u;
    }
    if (!anchor) {
        FormAirGroups(kept);
        return;
    }
    if (kept.size() > 1) {
        for (std::uint16_t id : kept)
            if (id != anchor->GetId()) JoinUnits(anchor->GetId(), id, nullptr);
        return;
    }
    // A lone ungrouped unit of type 'S' or 'F' becomes a group of one, with 0 as second member.
    if (anchor->groupId == 0 && (anchor->TypeLetter() == 'S' || anchor->TypeLetter() == 'F'))
        FormGroupAround(*anchor, anchor->TypeLetter() == 'F' ? 'B' : 'G', anchor->GetId(), 0);
}

// Sorts aircraft into groups of like kind. Each round takes one seed, joins the matching ids near
// it and leaves the others for later rounds. If 11 and 12 match and 13 has another loadout, 11 and
// 12 form a group and 13 stays single. Every round removes at least the seed, so the loop ends.
void FormAirGroups(std::vector<std::uint16_t> ids)
{
    auto templ = StationRecord::Create(StationRecord::kAirIntercept);
    struct Key {
        std::uint16_t classId = 0, loadout = 0, mission = 0;
        bool operator==(const Key&) const = default;
    };
    auto keyOf = [](Unit& u) {
        Unit* k = &u;
        std::uint16_t mission = UnitMissionId(u);
        // A group is judged by its guide. Without one the key stays zero, and a seed with class 0
        // is skipped.
        if (u.GroupType() == 'A') k = FindUnit(static_cast<Group&>(u).guide);
        Key key;
        if (!k) return key;
        key.classId = k->databaseId;
        key.loadout = k->GetLoadoutId();
        // Missions 1 and 2 count as the same for matching.
        key.mission = mission == 1 ? 2 : mission;
        return key;
    };
    while (!ids.empty()) {
        // Existing air groups and their members are preferred as seeds, so they grow before new
        // groups are founded.
        auto seedAt = std::find_if(ids.begin(), ids.end(), [](std::uint16_t id) {
            const Unit* u = FindUnit(id);
            return u && (u->GroupType() == 'A' || (u->groupId && IsGroupUnit(u->groupId) == 'A'));
        });
        if (seedAt == ids.end()) seedAt = ids.begin();
        Unit* seed = FindUnit(*seedAt);
        ids.erase(seedAt);
        std::erase_if(ids, [](std::uint16_t id) { return FindUnit(id) == nullptr; });
        if (!seed) continue;
        // A member seed is replaced by its group, so the landing check, the key and the distances
        // below refer to the group.
        if (seed->GroupType() != 'A' && seed->groupId && IsGroupUnit(seed->groupId) == 'A') seed = FindUnit(seed->groupId);
        if (FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, seed->GetId())) continue;
        const Key key = keyOf(*seed);
        if (key.classId == 0) continue;
        for (auto it = ids.begin(); it != ids.end();) {
            Unit* u = FindUnit(*it);
            // A group's distance is measured to its guide.
            const Unit* where = u && u->GroupType() == 'A' ? FindUnit(static_cast<Group*>(u)->guide) : u;
            if (!u || !where || !(keyOf(*u) == key) || NavMath::GreatCircleRange(where->location, seed->location) > kAirGroupReach ||
                (u->GroupType() == 0 && FindNextUnitEvent(Code(EventType::LandAircraft), nullptr, u->GetId()))) {
                ++it;
                continue;
            }
            const std::uint16_t id = *it;
            it = ids.erase(it);
            // Already in the seed's group: the id is used up without joining again.
            if (u->groupId != 0 && u->groupId == GetUnitGroupId(seed->GetId())) continue;
            JoinUnits(seed->GetId(), id, templ.get());
            // The seed may have become a new air group: join the rest to that group.
            if (seed->GroupType() == 0 && seed->groupId) seed = FindUnit(seed->groupId);
            if (!seed) break;
        }
    }
}

// Gives -1 for an unknown group or an axis above 2. The index is unsigned, so a negative one is
// refused by the same test.
std::int32_t GetGroupAxisBearing(std::uint16_t groupId, std::uint32_t axis)
{
    Group* g = FindGroup(groupId);
    if (!g || axis > 2) return -1;
    return g->axes[axis].bearing;
}

// Sets the bearing and the fixed mode before the update, so the formation is laid out on the new
// axis. The fixed flag follows last, as in SetGroupAxisTracking.
void SetGroupAxisBearing(std::uint32_t axis, std::int32_t bearing, std::uint16_t groupId)
{
    Group* g = FindGroup(groupId);
    if (!g || axis > 2) return;
    g->axes[axis].bearing = bearing;
    g->axes[axis].mode = Axis::kModeFixed;
    g->UpdateFormation(true);
    g->axes[axis].fixed = 1;
}

void SetGroupAxisWidth(std::uint32_t axis, std::int32_t halfWidth, std::uint16_t groupId)
{
    Group* g = FindGroup(groupId);
    if (!g || axis > 2) return;
    g->axes[axis].halfWidth = halfWidth;
    g->UpdateFormation(true);
}

// This is half the sector: 45 degrees here means 90 degrees in all. An unknown group or axis gives
// 0.
std::int32_t GetGroupAxisWidth(std::uint16_t groupId, std::uint32_t axis)
{
    const Group* g = FindGroup(groupId);
    return g && axis <= 2 ? g->axes[axis].halfWidth.Get() : 0;
}

void SetGroupAxisTracking(std::uint32_t axis, std::uint16_t groupId, std::uint16_t contactId)
{
    Group* g = FindGroup(groupId);
    if (!g || axis > 2) return;
    g->axes[axis].contactId = contactId;
    g->axes[axis].mode = Axis::kModeTracking;
    // The axis must follow its contact before the formation is updated, otherwise the ships would
    // be placed by its earlier state.
    g->UpdateAxisTracking(axis, g->NetworkContacts());
    g->UpdateFormation(true);
    g->axes[axis].fixed = 1;
}

// Turns the stored sector into bearings independent of the axis. Inner carries bearingB and outer
// carries bearingA. Without a station it returns false and leaves both outputs as they were.
bool GetCurrentMemberStationSector(RangeBearingPair& inner, RangeBearingPair& outer)
{
    const SelectedMember s = Selected();
    if (!s.station) return false;
    inner = {s.station->innerRange, s.station->bearingB};
    outer = {s.station->outerRange, s.station->bearingA};
    // Bearings count from an axis only for indexes 0 to 2. With the axis at 350 degrees, a stored
    // 20 gives 370 and so 10.
    if (s.station->axisIndex < 3) {
        const std::int32_t axis = s.group->axes[s.station->axisIndex].bearing;
        for (std::int32_t* b : {&inner.bearing, &outer.bearing}) {
            *b += axis;
            if (*b > kFullCircle) *b -= kFullCircle;
        }
    }
    return true;
}

void SetCurrentMemberStationSector(RangeBearingPair inner, RangeBearingPair outer)
{
    const SelectedMember s = Selected();
    if (s.station) SetMemberStationSector(s.unit->GetId(), inner, outer);
}

void SetCurrentMemberStationType(std::uint16_t axisIndex)
{
    const SelectedMember s = Selected();
    if (s.station) SetMemberStationType(s.unit->GetId(), axisIndex);
}

void SetCurrentMemberStationMode(std::uint8_t kind)
{
    const SelectedMember s = Selected();
    if (s.station) SetMemberStationMode(s.unit->GetId(), kind);
}

std::uint16_t GetCurrentMemberStationKind()
{
    const SelectedMember s = Selected();
    return s.station ? s.station->kind.Get() : 0;
}

namespace {
// Same guarantee as Selected, but for a given id and without regard to the player's side.
SelectedMember MemberOf(std::uint16_t memberId)
{
    SelectedMember s;
    s.unit = FindUnit(memberId);
    if (!s.unit || s.unit->groupId == 0) return s;
    s.group = FindGroup(s.unit->groupId);
    if (s.group) s.station = s.group->FindMemberStation(memberId);
    return s;
}
}  // namespace

// Stores a sector given in bearings independent of the axis, the reverse of
// GetCurrentMemberStationSector. Ranges in the wrong order are swapped. Bearings are not, because
// their order says which way round the sector runs.
void SetMemberStationSector(std::uint16_t memberId, RangeBearingPair inner, RangeBearingPair outer)
{
    const SelectedMember s = MemberOf(memberId);
    if (!s.station) return;
    if (inner.range > outer.range) std::swap(inner.range, outer.range);
    StationRecord& st = *s.station;
    st.innerRange = inner.range;
    st.bearingB = inner.bearing;
    st.outerRange = outer.range;
    st.bearingA = outer.bearing;
    // An axis bearing of -1 is not subtracted, and the bearings are then kept as given. With the
    // axis at 350 degrees, 10 gives -340 and so 20.
    if (st.axisIndex < 3 && s.group->axes[st.axisIndex].bearing != -1) {
        const std::int32_t axis = s.group->axes[st.axisIndex].bearing;
        for (Datatype<std::int32_t>* b : {&st.bearingA, &st.bearingB}) {
            std::int32_t v = b->Get() - axis;
            if (v < 0) v += kFullCircle;
            *b = v;
        }
    }
    // PlanAirAssets treats an edited station as placed, so a later reassignment does not move this
    // member.
    st.edited = 1;
    st.state = StationRecord::kEdited;
    st.value = 0;
    UpdateAirStationCopy(*s.group, memberId);
    s.group->UpdateFormation(false);
}

// Only the axis index changes. The stored bearings stay, so the sector swings round to the new
// axis.
void SetMemberStationType(std::uint16_t memberId, std::uint16_t axisIndex)
{
    const SelectedMember s = MemberOf(memberId);
    if (!s.station || s.station->axisIndex == axisIndex) return;
    s.station->axisIndex = axisIndex;
    UpdateAirStationCopy(*s.group, memberId);
    s.station->state = StationRecord::kInStation;
    s.station->value = 0;
    s.group->UpdateFormation(false);
}

void SetMemberStationMode(std::uint16_t memberId, std::uint8_t kind)
{
    const SelectedMember s = MemberOf(memberId);
    if (!s.station || s.station->kind == kind) return;
    s.group->SetMemberStationKind(memberId, kind);
    // The copy comes after the kind change and looks the station up again, so it picks up the new
    // kind.
    UpdateAirStationCopy(*s.group, memberId);
    s.group->UpdateFormation(false);
}

// The larger of the formation's extent and the farthest outer range among the air stations.
// Stations still waiting for aircraft count as well.
std::int32_t GetGroupRadius(Group& g)
{
    std::int32_t r = g.formation.Extent();
    for (const StationRecord* s = g.airStations.list.First(); s; s = IDListOf<StationRecord>::Next(s))
        r = std::max<std::int32_t>(r, s->outerRange);
    return r;
}
