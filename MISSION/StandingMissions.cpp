// What the two standing missions do with their idle members: NoMission tells the player a unit waits
// for orders (and releases it) or, on a computer side, brings aircraft home and submarines to periscope
// depth; Plotted hands a unit whose drawn path is done back to NoMission.
#include <string>

#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Entities/Sub.h"
#include "Event/MissionEvents.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint32_t kAwaitingOrdersText = 0x7B00DB;
constexpr std::uint32_t kReleaseBit = 0x80000000;

/// An idle member with a path still ahead is looked at again when it gets to the next point.
bool RearmAtNextPoint(Unit& u)
{
    PathPoint* next = u.path.First();
    if (!next) return false;
    next->AddEvent(new MissionManeuverEvent(u.GetId()));
    return true;
}
}  // namespace

void NoMissionRec::StepAwaitTask(Unit& u, MissionUnitRec& rec)
{
    if (RearmAtNextPoint(u)) return;
    const Side* owner = FindSide(u.sideId);
    if (owner && owner->playerFlag) {
        // Told once: a released unit stays released until it takes an order (joining a mission clears
        // the bit). Without this, a ship steered by a replenishment's route every minute said it again
        // every minute.
        if (u.Flags() & kReleaseBit) return;
        std::string waiting = ResourceLoader::Load(kAwaitingOrdersText);
        if (waiting.empty()) waiting = " is awaiting orders.";
        const std::string text = rec.isGroup ? u.name.substr(0, 31) + waiting : u.name + " " + ContactFacts().ClassName(u) + waiting;
        ShowUnitMessage(text, u.sideId, u.networkId, staffcat::kUnitStatus);
        u.SetFlags(kReleaseBit);
        return;
    }
    switch (u.TypeLetter()) {
    case 'P':
        if (rec.groupId == 0 && u.GetHomeUnitId() != 0 && FindUnit(u.GetHomeUnitId()))
            ScheduleEvent(new LandAircraftEvent(u.GetId(), u.GetHomeUnitId()));
        break;
    case 'A':
        if (const Unit* lead = FindUnit(u.GroupLeaderId()); lead && lead->GetHomeUnitId() != 0 && FindUnit(lead->GetHomeUnitId()))
            ScheduleEvent(new LandAircraftEvent(u.GetId(), lead->GetHomeUnitId()));
        break;
    case 'U':
        if (u.GetOrderedAltitude() != Sub::kSnorkelDepth) u.SetOrderedAltitude(Sub::kSnorkelDepth);
        break;
    default: break;
    }
}

void NoMissionRec::ApplyEditedAircraft()
{
    while (PlaneRecRef* edited = editAircraft.First()) {
        if (PlaneRecRef* ref = aircraft.FindRef(edited->hostId, edited->entryId)) {
            ref->missionId = OperationsManager::kNoMission;
            ref->count = edited->count;
        }
        editAircraft.Erase(edited);
    }
}

void PlottedMissionRec::StepAwaitTask(Unit& u, MissionUnitRec& rec)
{
    if (u.path.First()) {
        if (u.speed == 0) SetUnitThrottle(1, u, u.GetId(), u.altitude);
        RearmAtNextPoint(u);
        return;
    }
    if (!side) return;
    OperationsManager& ops = side->operations;
    // An air group still launching (its flags bit 0) stays until its aircraft are up.
    if (auto* air = dynamic_cast<AirGroup*>(&u); rec.isGroup && air && (air->airFlags & AirGroup::kLaunching)) return;
    if (rec.isGroup) ops.SetUnitMission(u.GetId(), Id(), OperationsManager::kNoMission);
    else if (rec.groupId == 0) ops.ReturnUnitToNoMission(Id(), u.GetId());
}

void PlottedMissionRec::CheckThreats()
{
    if (side && !side->playerFlag) MissionRec::CheckThreats();
}
