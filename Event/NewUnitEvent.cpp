/*
 * Turns a stored description of a ship, aircraft, weapon, group or other unit into a live unit of
 * the current world. HandleEvent checks the request, has the builder for the kind fill a Built
 * with the unit and its starting values, inserts the unit, and then connects it: path, speed,
 * network, mission, group and, for weapons, the launch reports. The order matters, since the
 * builders read the path that is later handed to the unit, and the steps after insertion find
 * units by id. Failures past the early checks go through ReportLost, which uses databaseId as its
 * once-only mark.
 */
#include "Event/NewUnitEvent.h"

#include "Event/DataLinkEvents.h"

#include <algorithm>

#include "Arena/Arena.h"
#include "Arena/Components/Weapon.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Formation/GroupAxisEvalEvent.h"
#include "Arena/Formation/StationRecord.h"
#include "Arena/TimeCompression.h"
#include "Event/DamageEffectEvents.h"
#include "Event/DataLinkEvents.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/WeaponAttackEvent.h"
#include "Event/WeaponFireEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionNotices.h"
#include "Math/NavMath.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexWeapon.h"
#include "common/DiagnosticHandlers.h"
#include "common/StreamHelpers.h"
#include "common/LightCondition.h"
#include "gameui/Game2UI.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "navigation/Navigate.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryHooks.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SensorStateEvent.h"
#include "sensors/SonobuoyLine.h"

namespace {
constexpr std::uint32_t kAxisEvalInterval = 900;
constexpr std::uint32_t kOneDegree = 245760;  // arc units, for the flat-leg rule
// Mission id given to a unit that has no mission, or whose assignment was refused.
constexpr std::uint16_t kNoMissionAssigned = 1;
constexpr std::uint32_t kSonobuoyLife_s = 3600;

bool KnownKind(std::uint8_t k)
{
    switch (k) {
    case 'A': case 'B': case 'F': case 'G': case 'P': case 'S': case 'U': case 'W': return true;
    default: return false;
    }
}

// Status-word bits a new unit of each kind starts with (ship bits depend on the class).
std::uint16_t KindStatusBits(char k)
{
    // Ships, submarines, aircraft and weapons do not pass here: BuildByKind handles them in cases
    // of their own.
    switch (k) {
    case 'A': return 0x0400;
    case 'B': return 0x8000;
    case 'G': return 0x0200;
    case 'U': return 0x3000;
    default: return 0;
    }
}

// One leg of a weapon's path: legs under a degree are measured flat (which also gives the bearing).
// An aircraft launched into a group flies on its host's data link: a group takes members of its own
// network only, and the link would merge the two later anyway.
void JoinHostNetwork(Unit& u, Group& group)
{
    // The merge is handled on the spot, not queued, so the unit is in the group's network before
    // AddMember is called.
    if (u.networkId != group.networkId && group.networkId != 0 && FindNetwork(group.networkId))
        MergeNetworkEvent(u.networkId, group.networkId).HandleEvent();
}

// A negative flat range, or one of a degree or more, falls through to the great circle. Its
// bearing is computed from the range just found, so the two calls cannot be swapped.
RangeBearing Leg(const LatLonPoint& from, const LatLonPoint& to)
{
    RangeBearing flat;
    const std::int32_t r = NavMath::FlatRangeBearing(flat, from, to);
    if (r >= 0 && static_cast<std::uint32_t>(r) < kOneDegree) {
        flat.range = r;
        return flat;
    }
    RangeBearing out;
    out.range = NavMath::GreatCircleRange(to, from);
    out.bearing = NavMath::GreatCircleBearing(to, from, out.range);
    return out;
}
}  // namespace

// Null when the entry names no group, the unit is gone or is not an air group, or the group has
// stopped launching.
AirGroup* FormingAirGroup(const PlaneRec& entry)
{
    auto* g = entry.airGroupId ? dynamic_cast<AirGroup*>(FindUnit(entry.airGroupId)) : nullptr;
    return g && (g->airFlags & AirGroup::kLaunching) ? g : nullptr;
}

// The entry's group id is cleared even when that group no longer exists, so a stale id does not
// survive the call.
void EndForming(PlaneRec& entry)
{
    if (AirGroup* g = FormingAirGroup(entry)) g->SetLaunching(false);
    entry.airGroupId = 0;
}

// The four numbers change meaning with the kind. Weapon: shooter, target, launch value, guidance
// value (for a sonobuoy the fourth also names its line). Aircraft: host, the host's aircraft
// entry, and a value for the Plane constructor. Group or base: its first two members. Facility:
// the base it joins. Air group: host and entry, or, when the second is 0, two aircraft in the
// first and third.
NewUnitEvent::NewUnitEvent(const std::string& n, char k, std::uint8_t s, std::uint16_t db, std::uint8_t join,
                           PathPoint* chain, std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    : kind(static_cast<std::uint8_t>(k)), databaseId(db), side(s), joinFlag(join), name(n), first(a), second(b), third(c),
      fourth(d)
{
    if (chain) path.Append(chain);
}

void NewUnitEvent::Read(ByteReader& r, const FormatVersion&)
{
    time = r.u32();
    kind = r.u8();
    databaseId = r.u16();
    side = r.u8();
    joinFlag = r.u8();
    // Stops at the first damaged part, so the four numbers keep their old values when the path or
    // the name cannot be read.
    if (!r.ok() || !path.Read(r) || !ReadString(name, r)) return;
    first = r.u16();
    second = r.u16();
    third = r.u16();
    fourth = r.u16();
}

void NewUnitEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
    w.u8(kind);
    w.u16(databaseId);
    w.u8(side);
    w.u8(joinFlag);
    // The list's Write is not const, hence the cast.
    const_cast<ListOfFileMgr<PathPoint>&>(path).Write(w);
    WriteString(name, w);
    w.u16(first);
    w.u16(second);
    w.u16(third);
    w.u16(fourth);
}

void NewUnitEvent::ReportLost()
{
    if (databaseId == 0) return;
    CheckVictoryConditions2(databaseId, side, static_cast<char>(kind.Get()), 1);
    databaseId = 0;  // reported once
}

// The bearing is that of the first leg, while the range is the sum over all legs, a negative leg
// counting as 0. Legs of 1000, -1 and 500 give 1500. An empty path leaves the FireLeg as
// constructed.
NewUnitEvent::FireLeg NewUnitEvent::MeasureWeaponPath(const LatLonPoint& launch, const PathPoint* first)
{
    FireLeg out;
    LatLonPoint from = launch;
    bool firstLeg = true;
    for (const PathPoint* p = first; p; p = p->Next()) {
        const RangeBearing leg = Leg(from, p->location);
        if (firstLeg) out.bearing = static_cast<std::uint32_t>(leg.bearing);
        firstLeg = false;
        out.range += static_cast<std::uint32_t>(std::max<std::int32_t>(leg.range, 0));
        from = p->location;
    }
    return out;
}

bool NewUnitEvent::HandleEvent()
{
    // Stays 0 on every early return below; the id is stored once the unit is in the world's list.
    m_built = 0;
    Arena* world = CurrentWorld();
    if (!world) return false;
    const char k = static_cast<char>(kind.Get());
    // These requests end without a loss report: no first member and no database id to build from,
    // two units that already share a group, or a weapon as a member.
    if (k == 'G' || k == 'B') {
        const Unit* a = FindUnit(first);
        const Unit* b = FindUnit(second);
        if (!a && databaseId == 0) return false;
        if (a && b && a->groupId != 0 && a->groupId == b->groupId) return false;
        if ((a && a->TypeLetter() == 'W') || (b && b->TypeLetter() == 'W')) return false;
    }
    // The server plays no side (its hosted game has no current one), yet builds what every side fires,
    // launches or brings in; the game builds nothing without a player side.
    const bool server = missions::GetBuild() == missions::Build::Server;
    if (!GetCurrentSide() && !server) return false;
    if (!KnownKind(kind)) {  // any other letter builds nothing
        ReportLost();
        return false;
    }
    Side* mySide = FindSide(side);
    if (!mySide) {
        ReportError("New unit: side " + std::to_string(side.Get()) + " of a unit of kind '" + std::string(1, k) +
                    "' (database id " + std::to_string(databaseId.Get()) + ") does not exist; nothing built");
        ReportLost();
        return false;
    }
    const std::uint32_t now = world->GameTime();
    // Seconds by which the event runs late, used to move a new weapon on. Time 0 means at once and
    // counts as on time; due at 100 and handled at 103 gives 3.
    const std::uint32_t lateness = time != 0 && now > time ? now - time : 0;
    const std::uint16_t id = world->Units().NextFreeId();
    const PathPoint* start = path.First();

    Built b;
    // Must come before the path is emptied below, because BuildWeapon takes its altitudes and
    // course from the first and last points.
    if (!BuildByKind(k, id, b)) {
        ReportLost();
        return false;
    }
    std::unique_ptr<Unit>& unit = b.unit;
    unit->SetId(id);
    unit->sideId = side.Get();
    if (start) {
        unit->SetLocation(start->location);
        unit->UpdateProjection();
    }
    // Ownership passes to the world here, so the code below uses u and no longer b.unit.
    Unit* u = world->Units().Insert(std::move(unit));
    if (!u) {
        ReportLost();
        return false;
    }
    m_built = id;
    // A group is filed under its own id, which is how its members' group id leads back to it.
    if (u->GroupType()) u->SetGroupId(id);

    // Orders on the points go to the new unit; those of the point it stands on run now.
    for (PathPoint* p = path.First(); p; p = p->Next()) p->SetEventsUnit(id);
    // Has to run before the loop below, which deletes this first point.
    if (PathPoint* p = path.First()) p->TriggerEvents();

    if (auto* f = dynamic_cast<Facility*>(u)) {
        // The flags depend on the components loaded by this call, so they are set after it.
        f->BuildFromDatabase(databaseId);
        f->SetFlags(Unit::kFlagDetectable | (f->comms.Count() >= 2 ? Unit::kFlagMutual : 0u) |
                    (f->sensors.Count() != 0 ? Unit::kFlagSenses : 0u));
    }
    // Set before the speed, which is given for the altitude the unit has then.
    u->SetAltitude(b.initialAltitude);
    if (b.statusBits) u->SetDisplayFlags(b.statusBits, true);

    const bool takesPath = k != 'B' && k != 'F';
    PathPoint* chain = nullptr;
    PathPoint* last = nullptr;
    // Empties the event's path into a chain for the unit, in the same order. The first point is
    // deleted because the unit already stands on it. Bases and facilities do not move, so all
    // their points are deleted. `start` is compared as an address while its point is still alive.
    while (PathPoint* p = path.First()) {
        path.Remove(p);
        if (p == start || !takesPath) {
            delete p;
            continue;
        }
        if (!chain) chain = p;
        else LinkedList<PathPoint>::AppendChain(p, last);
        last = p;
    }
    if (chain) u->SetPath(chain);
    u->SetSpeed(b.speed, u->altitude, true);

    if (k == 'S' || k == 'U' || k == 'P' || k == 'F') {
        // No network becomes the server's shown one: it shows none.
        if (Network* own = Network::CreateFor(*u); own && !GetCurrentNetwork() && !server) SetCurrentNetwork(own);
    }

    auto* weapon = dynamic_cast<Weapon*>(u);
    if (weapon) {
        // The flag is raised just for the link to the launcher and dropped again, whether or not
        // the launcher still exists.
        if (weapon->comms.Count() != 0) {
            weapon->SetFlags(Unit::kFlagMutual);
            if (Unit* launcher = FindUnit(first)) launcher->LinkWeapon(*weapon);
            weapon->ClearFlags(Unit::kFlagMutual);
        }
        if (b.activeSensorOrder) {
            weapon->homing = second != 0 ? 1 : 0;
            weapon->SetFlags(Unit::kFlagSenses);
            // Handled directly from the stack, so the sensor has its order before the weapon is
            // reported and started below. A weapon with a target starts with homing 1, one without
            // with 0.
            SensorStateEvent order;
            order.unitId = id;
            order.sensorId = 0;
            order.requestedState = 2;
            order.HandleEvent();
        }
    }

    // Missions.
    if ((k == 'G' || k == 'B') && first != 0) {
        if (const std::uint16_t m = mySide->operations.MissionOf(first)) mySide->AssignUnitToMission(id, m);
    } else if (k != 'G' && k != 'B') {
        if (b.missionId == 0 || !mySide->AssignUnitToMission(id, b.missionId))
            mySide->AssignUnitToMission(id, kNoMissionAssigned);
    }
    u->RefreshSensorValues();
    u->SetAllWeaponDisplayRings();

    if (weapon) {
        if (second != 0) weapon->targetId = second;
        if (Unit* launcher = FindUnit(first)) ReportWeapon(*weapon, *launcher);
        // A weapon without sensors cannot find a target itself, so its attack hangs on the last
        // path point. A weapon with comms and a target is left out, as is a torpedo whose builder
        // set skipPathAttack. The points belong to the weapon by now, so its own path is used and
        // not the event's.
        if (weapon->sensors.Count() == 0 && !b.skipPathAttack && (weapon->comms.Count() == 0 || second == 0))
            if (PathPoint* tail = weapon->path.Last()) tail->AddEvent(new WeaponAttackEvent(*weapon));
    }

    if (k == 'S' || k == 'U' || k == 'P' || k == 'F' || k == 'B') {
        u->SetFlags(Unit::kFlagMutual);
        mySide->JoinUnitToNetwork(id, (joinFlag & 1) != 0);
    }
    if (k == 'F' && first != 0)
        if (Unit* host = FindUnit(first); host && host->GroupType() == 'B') static_cast<Group*>(host)->AddMember(id, nullptr);

    // A buoy without a network gets neither its sensors switched on nor a place in a line.
    if (weapon && weapon->weaponType == weapon::kSonobuoy && weapon->networkId != 0) {
        weapon->SetFlags(Unit::kFlagSenses);
        weapon->RefreshSensorValues();
        if (SonobuoyLine* line = FindSonobuoyLine(fourth)) line->AddBuoy(*weapon);
    }

    if (auto* g = dynamic_cast<Group*>(u)) {
        // With no entry in `second` the air group is formed from aircraft already flying, both on
        // intercept stations. Otherwise it starts without members, and the aircraft of the batch
        // are added as they launch.
        if (k == 'A' && second == 0) {
            const auto templ = StationRecord::Create(StationRecord::kAirIntercept);
            if (first) g->AddMember(first, templ.get());
            if (third) g->AddMember(third, templ.get());
        } else if (k != 'A') {
            if (first) g->AddMember(first, nullptr);
            if (second) g->AddMember(second, nullptr);
            // The first evaluation of the group's axis is due 900 seconds from now; air groups get
            // none here.
            ScheduleGroupAxisEval(id, now + kAxisEvalInterval);
        }
    }
    if ((k == 'P' || k == 'A') && b.entryId != 0) JoinFromEntry(*u, b);
    u->navigationFlags = Nav2Game::GetDefaultThreats(id);
    // Every weapon fired but buoys and mines counts as launched for its side.
    if (weapon && weapon->weaponType != weapon::kSonobuoy && weapon->weaponType != weapon::kMine)
        mySide->CountWeaponResult(weapon->databaseId, 0);

    // 0 means the builder gave no order, so the unit keeps what it has.
    if (b.orderedAltitude != 0.0) u->SetOrderedAltitude(b.orderedAltitude);

    // Comes after the path, speed and target are set, because the firing record and the first
    // movement step use them.
    if (weapon) StartWeapon(*weapon, b, lateness);
    if (world->displayHold == 0) RefreshView(0);
    // The request is used up: a later ReportLost finds 0 and cannot count the built unit as lost.
    databaseId = 0;
    return false;
}

// Makes the unit without putting it into the world and fills `b` with what HandleEvent applies
// later. On false `b.unit` is empty and the caller reports the loss.
bool NewUnitEvent::BuildByKind(char k, std::uint16_t id, Built& b)
{
    switch (k) {
    case 'S': {
        auto ship = std::make_unique<Ship>(id, databaseId);
        ship->SetFlags(0x7000);
        if (!name.empty()) ship->name = name.substr(0, 31);
        b.statusBits = ship->shipType == 3 ? 0x2000 : 0x1000;
        b.speed = 15;
        b.unit = std::move(ship);
        return true;
    }
    case 'U': {
        auto sub = std::make_unique<Sub>(id, databaseId);
        sub->SetFlags(0x7000);
        if (!name.empty()) sub->name = name.substr(0, 31);
        // Altitudes below the surface are negative, so max picks the shallower: a limit of -30
        // gives -30, a limit of -300 gives -50.
        b.initialAltitude = std::max(-50.0, sub->maxDepth.Get());
        b.statusBits = 0x3000;
        b.speed = sub->GetMaxSpeedAtAltitude(1, -50.0, true);
        b.unit = std::move(sub);
        return true;
    }
    case 'P': return BuildPlane(id, b);
    case 'W': return BuildWeapon(id, b);
    case 'A':
        if (first != 0 && second != 0) {
            Unit* host = FindUnit(first);
            PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
            // When the host or the entry is gone the entry id stays 0. The air group is still
            // built, but JoinFromEntry is not called for it.
            if (PlaneRec* e = list ? list->Find(second) : nullptr) {
                b.missionId = e->missionId;
                b.hostId = first;
                b.entryId = second;
            }
        }
        [[fallthrough]];
    default: {
        auto unit = UnitFactory(k);
        if (!unit) return false;
        b.statusBits = KindStatusBits(k);
        if (k == 'G') b.speed = 15;
        // These values replace the zero altitudes of the other kinds made here; the ordered
        // altitude makes the group climb from 101 to 2001.
        if (k == 'A') {
            b.initialAltitude = 101.0;
            b.orderedAltitude = 2001.0;
            b.speed = 510;
        }
        b.unit = std::move(unit);
        return true;
    }
    }
}

namespace {
/// The mission the host's aircraft entry flies for, on the host's side.
MissionRec* MissionOfEntry(const Unit& host, const PlaneRec& entry)
{
    Side* side = FindSide(host.sideId);
    return side && entry.missionId != 0 ? side->operations.FindMission(entry.missionId) : nullptr;
}
}  // namespace

bool NewUnitEvent::BuildPlane(std::uint16_t id, Built& b)
{
    const AnnexPlane* rec = FindAnnexPlane(databaseId);
    // An unknown id is reported as an error, while a host or entry that has gone is a normal
    // outcome and returns false quietly.
    if (!rec) {
        ReportError("New unit: aircraft database id " + std::to_string(databaseId.Get()) +
                    " is not in this database (the scenario was most likely not rebuilt for it); nothing built");
        return false;
    }
    Unit* host = nullptr;
    if (first != 0) {
        host = FindUnit(first);
        if (!host) return false;
        if (IsInPlayerNetwork(first) && GetMissionRules().planeLaunchAnimations)
            ShowPlaneLaunchAnimation(rec, host->TypeLetter(), static_cast<int>(GetLightConditionAtPosition(host->location)));
        PlaneRecList* list = AircraftListOf(*host);
        PlaneRec* entry = list ? list->Find(second) : nullptr;
        if (!entry) return false;
        b.hostId = first;
        b.entryId = second;
        b.missionId = entry->missionId;
        // Sent with unit id 0 because the aircraft does not exist yet; JoinFromEntry sends the
        // notice again with its id once it is in the world.
        NotifyMission({MissionNotice::kLaunched, entry->missionId, 0, entry->GetId()});
        if (MissionRec* m = MissionOfEntry(*host, *entry)) m->PlaneLaunched(entry->GetId(), first);
    }
    auto plane = std::make_unique<Plane>(databaseId, id, third);
    plane->homeBaseId = first;
    // An aircraft flies with its host's TADIL J blocks and the next free number of its craft block.
    if (host)
        if (const std::uint32_t own = host->AllocateCraftTrackNumber()) {
            plane->tadilInfo = host->tadilInfo;
            plane->tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(own));
        }
    plane->SetFlags(0x7000);
    const bool lowClass = (plane->planeFlags & 0x3800) != 0;
    // Off a host at altitude 0 that is not over land the aircraft starts at 31, otherwise at 101.
    // The lowest altitude of its performance range can raise that: with a low of 150 it starts at
    // 150. An inverted range is ignored.
    double alt = host && host->altitude == 0.0 && !host->overLand ? 31.0 : 101.0;
    double low = 0, high = 0;
    plane->GetPerformanceRange(1, low, high);
    if (low <= high) alt = std::max(alt, low);
    b.initialAltitude = alt;
    b.orderedAltitude = lowClass ? 101.0 : 2001.0;
    b.statusBits = lowClass ? 0x6000 : 0x5000;
    b.speed = plane->GetMaxSpeedAtAltitude(1, alt, true);
    b.unit = std::move(plane);
    return true;
}

bool NewUnitEvent::BuildWeapon(std::uint16_t id, Built& b)
{
    const AnnexWeapon* rec = FindAnnexWeapon(databaseId);
    if (!rec) return false;
    auto w = std::make_unique<Weapon>(databaseId, id);
    const PathPoint* head = path.First();
    const PathPoint* tail = path.Last();
    double initial = head ? head->altitude.Get() : 0.0;
    double ordered = tail ? tail->altitude.Get() : 0.0;
    // 0xFFFF stands for "keep the weapon's own speed" and is resolved at the end, when the initial
    // altitude is final.
    std::uint16_t speed = 0xFFFF;
    const std::uint32_t type = w->weaponType;
    if (type == weapon::kTorpedo) {
        w->SetFlags(Unit::kFlagDetectable);
        // Brings the path altitudes under water: points at 300 and -50 give a start at 0 and an
        // order of -50, while a last point at 0 gives an order of -20.
        initial = std::min(initial, 0.0);
        ordered = std::min(ordered, -20.0);
        if (fourth == 0) speed = w->GetMaxSpeedAtAltitude(1, initial, true);
        if (rec->weaponFlags & 0xC0000) {
            b.activeSensorOrder = true;
            b.skipPathAttack = true;
        }
    } else if (type == weapon::kSonobuoy || type == weapon::kMine) {
        initial = std::min(initial, -20.0);
        ordered = std::min(ordered, -20.0);
    } else {
        w->SetFlags(Unit::kFlagDetectable);
        w->BeginFastUpdate();
        double low = 0, high = 0;
        w->GetPerformanceRange(1, low, high);
        low = std::max(low, 11.0);
        // std::clamp needs its lower bound not above the upper. A range of 5 to 8 becomes 11 to 11
        // after the floor of 11, so the start is 11.
        if (high < low) high = low;
        initial = std::clamp(initial, low, high);
        // With this flag the record's cruise altitude wins over the path's: 3 in units of 10 m
        // orders 30 m. Otherwise the last point's altitude is used, capped at the top of the
        // range.
        ordered = (rec->weaponFlags & 0x08) ? rec->cruiseAltitude_10m * 10.0 : std::min(ordered, high);
        if (head && tail) {
            RangeBearing rb;
            NavMath::RangeAndBearing(head->location, tail->location, rb);
            w->course = static_cast<std::uint32_t>(rb.bearing);
            const std::uint16_t own = w->GetMaxSpeedAtAltitude(1, initial, true);
            // Distance flown in one execution unit, in arc units: 4096 is a sixtieth of
            // kOneDegree. A speed of 600 and a unit of 15 s give 600 * 4096 * 15 / 3600 = 10240.
            // If that covers the straight line from first to last point, the sensor is ordered on
            // at launch, since the flight could end within one step.
            const std::uint64_t reach = static_cast<std::uint64_t>(own) * 4096u * TimeCompression().executionUnit_s / 3600u;
            if ((w->sensors.Count() != 0 && second != 0) || reach >= static_cast<std::uint64_t>(std::max(rb.range, 0)))
                b.activeSensorOrder = true;
        }
    }
    if (head) {
        // Weapons that run under water rise only to the ground of a drop over land; the rest keep
        // 11 m above the ground (a buoy raised 11 m over the sea would float in the air).
        const double ground = Nav2Game::GetElevation(head->location);
        const bool underwater = type == weapon::kTorpedo || type == weapon::kSonobuoy || type == weapon::kMine;
        // Applied after the clamp, so the ground wins over the performance range: ground at 400
        // starts the weapon at 411 even if its range ends at 300.
        if (!underwater) initial = std::max(initial, ground + 11.0);
        else if (ground > 0.0) initial = std::max(initial, ground);
    }
    w->shooterId = first;
    w->launchValue = third;
    w->guidanceValue = fourth;
    if (second != 0) w->targetId = second;
    if (fourth != 0 && !(rec->weaponFlags & 0x2001)) {
        w->homing = 1;
        w->SetFlags(Unit::kFlagSenses);
    }
    b.initialAltitude = initial;
    b.orderedAltitude = ordered;
    // Keeping the weapon's own speed means its cruise speed while it has none yet.
    if (speed == 0xFFFF) speed = w->speed != 0 ? w->speed.Get() : w->GetMaxSpeedAtAltitude(1, initial, true);
    b.speed = speed;
    b.unit = std::move(w);
    return true;
}

// Ties the launched unit to the host entry it came from, and drops that entry once nothing depends
// on it. Host and entry are looked up again by the ids in `b`; if either is gone, nothing is done.
void NewUnitEvent::JoinFromEntry(Unit& u, Built& b)
{
    Unit* host = FindUnit(b.hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = list ? list->Find(b.entryId) : nullptr;
    if (!entry) return;
    NotifyMission({MissionNotice::kLaunched, entry->missionId, u.GetId(), entry->GetId()});
    if (MissionRec* m = MissionOfEntry(*host, *entry)) m->GiveLaunchTask(entry->GetId(), b.hostId, u.GetId());
    auto* group = host->groupId != 0 ? dynamic_cast<Group*>(FindUnit(host->groupId)) : nullptr;
    // A host that is itself a group takes precedence over the group it belongs to.
    if (host->GroupType() != 0) group = dynamic_cast<Group*>(host);
    // The entry's station copy does not travel in saved games: the group's launching air station,
    // which names the host and the entry, stands in for it after a load.
    if (group && !entry->Station())
        if (const StationRecord* launching = group->FindLaunchingStation(b.hostId, entry->GetId())) entry->SetStation(launching);
    if (group && entry->Station()) {
        // The entry is marked for an air group as well as for an aircraft, but just the aircraft
        // is added as a member, at the entry's station.
        group->MarkLaunchedAircraft(*entry, u.GetId());
        JoinHostNetwork(u, *group);
        if (u.TypeLetter() == 'P') group->AddMember(u.GetId(), entry->Station());
    } else if (auto* forming = u.TypeLetter() == 'P' ? FormingAirGroup(*entry) : nullptr) {
        // The aircraft of a batch form up on the air group the launch made for them.
        JoinHostNetwork(u, *forming);
        forming->AddMember(u.GetId(), nullptr);
        // The newcomer is ordered to the group's altitude in place of the default from BuildPlane;
        // HandleEvent applies it afterwards.
        b.orderedAltitude = forming->altitude;
    }
    if (auto* air = dynamic_cast<AirGroup*>(&u)) {
        // A new batch: the previous batch's group stops forming and flies off.
        EndForming(*entry);
        // Set after EndForming, which clears this id. Aircraft of the batch launched later find
        // their group through it.
        entry->airGroupId = u.GetId();
        air->SetLaunching(true);
        return;
    }
    // An entry that still holds aircraft, or whose launched aircraft are still on their way into the
    // world, stays with its host.
    if (u.TypeLetter() != 'P' || entry->keepOnLaunch || entry->count != 0) return;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::NewUnit), nullptr, b.hostId); e;
         e = FindNextUnitEvent(Code(EventType::NewUnit), e, b.hostId))
        if (e != this && static_cast<NewUnitEvent*>(e)->kind == 'P' && static_cast<NewUnitEvent*>(e)->second == b.entryId) return;
    // Must precede the erase, because it reads the group id from the entry.
    EndForming(*entry);
    list->Erase(entry);
}

void NewUnitEvent::ReportWeapon(Weapon& w, Unit& launcher)
{
    // The launcher's network knows its own weapon at once: side, class, course and name.
    auto report = std::make_unique<Contact>(w, 0);
    report->SetSideIdentified(static_cast<std::uint8_t>(launcher.sideId.Get()));
    report->classId = w.databaseId.Get();
    report->changeFlags |= Contact::kClassDetermined;
    report->SetFlags(0x93);
    // Arc units to whole degrees: 22118400 / 245760 = 90.
    report->course = static_cast<std::uint16_t>(w.course / kOneDegree);
    report->name = w.name.substr(0, 31);
    auto* event = new NewContactEvent(launcher.networkId, std::move(report));
    event->SetReporterId(launcher.GetId());
    ScheduleEvent(event);
    // Without a target there is no guidance to settle; the report above is made either way.
    if (second == 0) return;

    // A weapon that talks to its launcher or carries a seeker is guided until it acquires, unless it
    // flies under a director of its own or is a missile sent to a guidance point.
    const AnnexWeapon* rec = FindAnnexWeapon(w.databaseId);
    const std::uint32_t flags = rec ? rec->weaponFlags : 0;
    if (w.sensors.Count() != 0 || w.comms.Count() != 0) {
        const bool keep = (flags & 0x0001) || ((flags & 0x2000) && (w.Flags() & Unit::kFlagSenses)) ||
                          (w.weaponType == weapon::kMissile && fourth != 0 && !(flags & 0x2000));
        if (!keep) w.homing = 0;
    }
    // Engages at once when guidance has been left at 0 and the sensors are already on. This is why
    // the sensor order in HandleEvent comes before this call.
    if (w.homing == 0 && w.sensors.Count() != 0 && (w.Flags() & Unit::kFlagSenses))
        if (Unit* target = FindUnit(second)) w.Engage(*target);
}

void NewUnitEvent::StartWeapon(Weapon& w, const Built& b, std::uint32_t lateness)
{
    Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    if (w.weaponType == weapon::kSonobuoy) {
        // A buoy gets no firing record, but its removal is queued for 3600 seconds from now.
        ScheduleEvent(new DeleteUnitEvent(w.GetId(), now + kSonobuoyLife_s));
    } else {
        auto* fire = new FireEvent;
        fire->firingUnitId = first;
        fire->targetUnitId = second;
        fire->weaponUnitId = w.GetId();
        fire->weaponClassId = w.databaseId.Get();
        fire->weaponCount = 1;
        fire->launchPosition.location = w.location;
        fire->launchPosition.altitude = b.initialAltitude;
        // The weapon's path no longer holds the launch point, so the first leg runs from its
        // location to the next point. All this is recorded before UpdateMovement moves the weapon.
        const FireLeg legs = MeasureWeaponPath(w.location, w.path.First());
        fire->fireBearing = legs.bearing;
        fire->fireRange = legs.range;
        fire->weaponSpeed = w.speed.Get();
        fire->SetTime(now);
        ScheduleEvent(fire);
    }
    const std::uint32_t unit = std::max<std::uint32_t>(1, TimeCompression().executionUnit_s);
    // Makes up for a late launch, by at least 1 second and at most one execution unit. With a unit
    // of 15, a lateness of 0 moves it 1 second, 7 moves it 7 and 40 moves it 15. The unit is
    // raised to at least 1 above so that the clamp's bounds stay in order.
    w.UpdateMovement(std::clamp<std::uint32_t>(lateness, 1, unit));
}
