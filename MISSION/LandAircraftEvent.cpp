/*
 * Brings an aircraft home: HandleEvent passes a plane to LandPlane and turns an air group's order
 * into one order per member. LandPlane answers true, with a new value in time, while the plane is
 * still too far out, and false once the order is finished or given up. On landing, the unfired
 * payload is returned first, then the host's aircraft entry is made, and last the plane's deletion
 * is scheduled. That pending deletion is also what a second order home looks for, so the check
 * must stay ahead of all other work.
 */
#include "MISSION/LandAircraftEvent.h"

#include "Arena/Arena.h"
#include "Arena/Components/WeaponStores.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Intercept.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionNotices.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexWeapon.h"
#include "common/LightCondition.h"
#include "gameui/Game2UI.h"
#include "common/GameErrors.h"
#include "MISSION/MissionSettings.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint16_t kPlottedMission = 2, kNoMission = 1;
}  // namespace

// Reads only the fields after the type byte; Write puts that byte first, so it must already have
// been consumed here.
void LandAircraftEvent::Read(ByteReader& r, const FormatVersion&)
{
    planeId = r.u16();
    hostId = r.u16();
    time = r.u32();
}

void LandAircraftEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(planeId);
    w.u16(hostId);
    w.u32(time);
}

// The constructor takes only the two ids, so the due time has to be copied by hand.
GameEvent* LandAircraftEvent::Clone() const
{
    auto* e = new LandAircraftEvent(planeId, hostId);
    e->time = time.Get();
    return e;
}

bool LandAircraftEvent::HandleEvent()
{
    Unit* u = FindUnit(planeId);
    if (!u) return false;
    if (u->TypeLetter() == 'P') return LandPlane();
    if (u->GroupType() == 'A') {
        // A host named in the order wins over each member's own home: with hostId 0 and a member
        // whose home is 7, that member gets an order for 7. The group's order itself ends here.
        for (std::uint16_t m : u->GroupMemberIds()) {
            const Unit* member = FindUnit(m);
            const std::uint16_t home = hostId != 0 ? hostId.Get() : member ? member->GetHomeUnitId() : 0;
            ScheduleEvent(new LandAircraftEvent(m, home));
        }
    }
    return false;
}

bool LandAircraftEvent::LandPlane()
{
    auto* plane = dynamic_cast<Plane*>(FindUnit(planeId));
    Arena* world = CurrentWorld();
    if (!plane || !world) return false;
    // Two orders home (the mission's and the plane's own when out of ordnance) must not land it twice.
    if (FindNextUnitEvent(Code(EventType::DeleteUnit), nullptr, planeId)) return false;
    Side* side = FindSide(plane->sideId);
    const std::uint16_t mission = side ? side->operations.MissionOf(planeId) : 0;
    if (side && mission) NotifyMission({MissionNotice::kReturning, mission, planeId, 0});
    // A group id equal to the plane's own id counts as no group.
    Group* group = plane->groupId != 0 && plane->groupId != planeId ? dynamic_cast<Group*>(FindUnit(plane->groupId)) : nullptr;
    if (group && group->GroupType() == 'A') {
        group->RemoveMember(planeId);
        // Cleared so that the relaunch from a station further down is skipped for air groups.
        group = nullptr;
    } else if (group) {
        // The member's station waits for it (kind 10, holding the station it flew) or, for an air
        // station, is handed back for another aircraft.
        group->ReleaseMemberStation(planeId);
    }
    double low = 0, high = 0;
    std::uint16_t spare = 0;
    // The return value serves as the speed for the intercept, and low as the altitude ordered on
    // the way home.
    const std::uint16_t economical = plane->ComputeFuelReserve(low, high, spare);
    const double economicalAltitude = low;

    Unit* host = FindUnit(hostId);
    // Without a standing host of type F or S the order ends: the plane stays in the world, with
    // its bingo flag and home cleared.
    if (!host || host->IsRemoved() || (host->TypeLetter() != 'F' && host->TypeLetter() != 'S')) {
        plane->ClearFlags(Unit::kFlagBingo);
        plane->homeBaseId = 0;
        return false;
    }
    std::int32_t course = 0, t = 0;
    LatLonPoint meet = host->location;
    const auto hostCourse = static_cast<std::int32_t>(host->GetCourse());
    if (!Intercept(economical, host->location, hostCourse, host->speed, plane->location, course, t, meet)) return false;
    const std::uint32_t now = world->GameTime();
    if (t > static_cast<std::int32_t>(TimeCompression().executionUnit_s)) {
        // The one-point path is rebuilt at each pass, because the meeting point shifts with the
        // host.
        auto* p = new PathPoint();
        p->SetLocation(meet);
        p->altitude = plane->altitude.Get();
        plane->SetPath(p);
        const std::uint16_t classSpeed = plane->GetMaxSpeedAtAltitude(1, plane->altitude, false);
        // A plane already this fast and not at bingo keeps its speed and altitude.
        if (plane->speed < classSpeed || (plane->Flags() & Unit::kFlagBingo)) {
            ScheduleEvent(new SetSpeedEvent(planeId, classSpeed));
            ScheduleEvent(new SetAltEvent(planeId, economicalAltitude));
        }
        // With t = 600 the order comes back after 300 s, so the passes grow closer together as the
        // plane nears its host.
        time = now + static_cast<std::uint32_t>(t) / 2;
        return true;
    }

    // Land.
    const Session* s = CurrentSession();
    if (s && s->aircraftLogistics) {
        WeaponStoreList stores;
        bool fetched = false;
        for (Mount* m = plane->mounts.First(); m; m = IDListOf<Mount>::Next(m))
            for (const Mount::WeaponEntry& w : m->weapons) {
                const AnnexWeapon* rec = FindAnnexWeapon(w.weaponId);
                if (w.count == 0 || !rec || !rec->IsPayloadWeapon()) continue;
                // Collected at the first weapon to return and reused for the others; a plane with
                // nothing to return never asks for the stores.
                if (!fetched) stores = CollectWeaponStores({hostId});
                fetched = true;
                AllocateWeaponsToVirtualMounts(w.count, stores, hostId, w.weaponId, true);
            }
    }
    PlaneRecList* list = AircraftListOf(*host);
    PlaneRec* entry = nullptr;
    const AnnexPlane* planeClass = FindAnnexPlane(plane->databaseId);
    if (list && planeClass) {
        entry = AddAircraft(*list, hostId, plane->databaseId, 1, plane->loadoutId, planeId);
    } else if (list) {
        PostGameMessage("Aircraft with no annex entry landed.  Since this is illegal no record has been made and the plane is gone.");
    }
    if (entry) {
        // The entry took the plane's mission; a plotted plane's aircraft go to no mission.
        if (entry->missionId == kPlottedMission) entry->SetMission(kNoMission, true);
        // Landed aircraft are refuelled and rearmed before they fly again: readying for the loadout's
        // minutes, then merged into a ready entry like them.
        entry->ChangeLoadout(entry->loadoutId, false, 0xFFFF, false);
        if (group) group->RelaunchFromStation(planeId, entry);
        if ((IsInPlayerNetwork(hostId) || IsInPlayerNetwork(planeId)) && GetMissionRules().planeLandAnimations)
            ShowPlaneLandAnimation(planeClass, host->TypeLetter(), static_cast<int>(GetLightConditionAtPosition(host->location)));
        // The landed aircraft may fill an air station of the host's group that waits for one.
        if (Group* hostGroup = host->groupId != 0 ? dynamic_cast<Group*>(FindUnit(host->groupId)) : nullptr)
            hostGroup->AssignAirStations();
    }
    // Scheduled whether or not an entry was made, so a plane without an annex record, or on a host
    // without an aircraft list, leaves the world too.
    ScheduleEvent(new DeleteUnitEvent(planeId, now));
    return false;
}
