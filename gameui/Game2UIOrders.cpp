/*
 * Carries out the orders that change attacks, missions, groups and logistics. Attack orders first
 * write attackers and targets into the current network's selection lists, then copy those lists
 * into an event, so the selection must be set before the event is made. Mission orders go through
 * the operations manager of the unit's side and answer 0 where there is no side to ask. On a
 * client, attacks are allocated locally, while plotted paths and the choice of flagship are sent
 * to the server. The aircraft and logistics orders hand over to the code that owns those
 * operations.
 */
#include "gameui/Game2UIOrders.h"

#include "Event/UnderwayReplenishmentEvent.h"

#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/AttackEvents.h"
#include "Event/UnderwayReplenishmentEvent.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionUnitRec.h"
#include "MISSION/OperationsManager.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UICommands.h"
#include "gameui/OperationButton.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"

namespace {
// Zero ids and repeats are left out: 5, 0, 5, 7 fills the list with 5 and 7.
void FillIdList(IDRecList& list, const std::vector<std::uint16_t>& ids)
{
    for (const std::uint16_t id : ids)
        if (id && !list.Contains(id)) list.Insert(std::make_unique<IDRec>(id));
}

std::vector<std::uint16_t> FromIdList(IDRecList& list)
{
    std::vector<std::uint16_t> ids;
    for (IDRec* r = list.First(); r; r = IDRecList::Next(r)) ids.push_back(r->GetId());
    return ids;
}

// The network's attack selection as an event, due now.
void ScheduleAttack(Network& net, bool atPoint, const LatLonPoint& point)
{
    auto event = std::make_unique<AttackEvent>();
    event->attackers = FromIdList(net.SelectedMembers());
    // An attack on a point carries no targets, even when the network still has contacts designated
    // from an earlier order.
    event->targets = atPoint ? std::vector<std::uint16_t>{} : FromIdList(net.Designated());
    event->side = GetPlayerSideId();
    if (atPoint) {
        event->pointLatitude = point.latitude;
        event->pointLongitude = point.longitude;
    }
    // A client allocates the attack itself (the dialog, the refusals); its launch and retargets go to
    // the server.
    if (missions::GetBuild() == missions::Build::Client) {
        // The event is handled directly here and never enters the queue, so it is given the
        // current game time by hand. It is destroyed on return, whereas the queued path below
        // gives up ownership of it.
        if (const Arena* world = CurrentWorld()) event->SetTime(world->GameTime());
        event->HandleEvent();
        return;
    }
    ScheduleEvent(event.release());
}
}  // namespace

// Makes the unit and the map's multi-selection the network's attackers. OrderAttackPosition calls
// this before it counts them, so the count reflects the present selection and not an earlier
// order.
void SetNetworkAttacker(std::uint16_t unitId)
{
    Network* net = GetCurrentNetwork();
    if (!net) return;
    IDRecList selection;
    FillIdList(selection, SelectedUnitIds());
    net->SetSelectedMembers(unitId, &selection);
}

void OrderAttack(std::uint16_t targetId, const std::vector<std::uint16_t>& attackers)
{
    Network* net = GetCurrentNetwork();
    if (!net || (targetId == 0 && attackers.empty())) return;
    SetMapCommandMode(kAttackClickMode);
    IDRecList chosen;
    FillIdList(chosen, attackers);
    // The first attacker is also passed on its own: 12 and 15 give 12 as the unit and both in the
    // list. The lists are counted afterwards, not the arguments, because the network decides what
    // it accepts.
    net->SetSelectedMembers(attackers.empty() ? 0 : attackers.front(), &chosen);
    net->SetDesignated(targetId, nullptr);
    // Nothing of the order is left to carry out: no attacker of the network, or no target it holds.
    if (net->SelectedMembers().Count() == 0 || net->Designated().Count() == 0) return;
    ScheduleAttack(*net, false, LatLonPoint{});
}

void OrderAttackPosition(const LatLonPoint& position)
{
    Network* net = GetCurrentNetwork();
    if (!net) return;
    SetNetworkAttacker(SelectedUnitId());
    SetMapCommandMode(kAttackClickMode);
    if (net->SelectedMembers().Count() == 0) return;
    ScheduleAttack(*net, true, position);
}

// The entry for orders by the player: a unit the player does not command is ignored without a
// message. On a client only a move to the plotted mission reaches the server; other mission ids
// have no effect there.
void AssignUnitToMission(std::uint16_t unitId, std::uint16_t missionId, bool flag)
{
    Unit* u = FindUnit(unitId);
    if (!u || !IsPlayerUnit(*u)) return;
    // A client's missions are the server's: a unit given its own path there moves to the plotted mission.
    if (missions::GetBuild() == missions::Build::Client) {
        if (missionId == OperationsManager::kPlotted) SendClientMessage(MsgUnitGivenOrders(unitId));
        return;
    }
    MoveUnitToMissionOfItsSide(*u, missionId, flag);
}

// Makes no control check of its own, so the caller must have settled who may give the order. A
// mission unknown to the unit's side changes nothing.
void MoveUnitToMissionOfItsSide(Unit& unit, std::uint16_t missionId, bool flag)
{
    Unit* u = &unit;
    const std::uint16_t unitId = u->GetId();
    Side* side = FindSide(u->sideId);
    if (!side || !side->operations.HasMission(missionId)) return;
    // Groups take this separate route and return before the step that carries embarked aircraft
    // along.
    if (u->GroupType() != 0) {
        side->SetUnitMission(unitId, missionId, flag);
        return;
    }
    // Read before the move, since afterwards the unit would already report the new mission. When a
    // ship goes from mission 8 to 12, its aircraft in mission 8 or in none follow to 12, while one
    // in mission 9 stays there.
    const std::uint16_t old = side->operations.MissionOf(unitId);
    side->MoveUnitToMission(unitId, missionId, flag);
    if (PlaneRecList* aircraft = AircraftListOf(*u))
        for (PlaneRec* p = aircraft->First(); p; p = PlaneRecList::Next(p))
            if (p->missionId == old || p->missionId == 0) p->SetMission(missionId);
}

void SetUnitMissionGroup(std::uint16_t unitId, std::uint16_t groupId) { SetMissionUnitGroup(unitId, groupId); }

void SuspendGroupStation(std::uint16_t unitId, bool suspend)
{
    const Unit* u = FindUnit(unitId);
    // A unit without a group, or whose group id does not lead to a Group, gives null here and the
    // call does nothing.
    auto* group = u && u->groupId ? dynamic_cast<Group*>(FindUnit(u->groupId)) : nullptr;
    if (group) group->SetMemberReplenishing(unitId, suspend);
}

std::uint16_t SplitMissionAircraft(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t classId,
                                   std::uint16_t loadoutId, std::uint16_t count)
{
    Side* side = GetUnitSide(unitId);
    return side ? side->operations.SplitMissionAircraft(unitId, missionId, classId, loadoutId, count) : 0;
}

std::uint16_t MergeMissionAircraft(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t classId,
                                   std::uint16_t loadoutId)
{
    Side* side = GetUnitSide(unitId);
    return side ? side->operations.MergeMissionAircraft(unitId, missionId, classId, loadoutId) : 0;
}

std::uint16_t ReselectMissionLoadout(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t entryId)
{
    Side* side = GetUnitSide(unitId);
    return side ? side->operations.ReselectMissionLoadout(unitId, missionId, entryId) : 0;
}

// A unit that belongs to no mission cannot become the current unit, and the answer is then 0. On a
// client the answer is the local current unit, which this function has not changed, so it need not
// be the unit just asked for.
std::uint16_t SelectCurrentUnitInOperations()
{
    const std::uint16_t unitId = SelectedUnitId();
    Side* side = GetUnitSide(unitId);
    if (!side || side->operations.MissionOf(unitId) == 0) return 0;
    // A client's flagship is the server's: it tells every player of the session.
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgChangeFlagship(side->GetId(), unitId));
        return side->operations.CurrentUnit();
    }
    side->operations.SetCurrentUnit(unitId);
    return side->operations.CurrentUnit();
}

// The mission is created first, because the aircraft need its id to move into; finishing comes
// last, once they are in. Interceptors of another side or outside the current network are skipped
// one by one without cancelling the rest. The answer is what the finishing step returns, so
// callers should use that and not assume the id first created.
std::uint16_t CreateInterceptMission(const std::vector<std::uint16_t>& targets, std::uint16_t sideId,
                                     const std::vector<std::uint16_t>& interceptors)
{
    Side* side = sideId ? FindSide(sideId) : nullptr;
    if (!side || targets.empty() || interceptors.empty()) return 0;
    MarkContactsSeen(targets);
    const std::uint16_t id = side->operations.CreateInterceptMission(targets);
    if (id == 0) return 0;
    const Arena* world = CurrentWorld();
    for (const std::uint16_t unitId : interceptors) {
        const Unit* u = FindUnit(unitId);
        if (!u || u->sideId != sideId || !world || u->networkId != world->CurrentNetworkId()) continue;
        if (u->GroupType() != 0) side->SetUnitMission(unitId, id, false);
        else side->MoveUnitToMission(unitId, id, false);
    }
    return side->operations.FinishInterceptMission(id);
}

void StartAircraftAction(std::uint16_t unitId)
{
    if (!GetCurrentNetwork()) return;
    // Only aircraft the player commands now: a stale selection may hold another network's.
    std::vector<std::uint16_t> selection;
    for (const std::uint16_t id : SelectedUnitIds())
        if (IsPlayerUnit(id)) selection.push_back(id);
    // A unit the player does not command is passed as 0, but the filtered selection still goes
    // along, so the operation can begin from the selection alone.
    BeginAircraftSelection(IsPlayerUnit(unitId) ? unitId : 0, selection);
}

// Destinations are chosen while the operation is still active; releasing the buttons resets the
// map's command mode and ends it, so that has to come second.
void CompleteAircraftAction(std::uint16_t unitId, const std::vector<std::uint16_t>& selection)
{
    ChooseAircraftDestinations(unitId, selection);
    ReleaseOperationButtons();
}

void ReleaseOperationButtons()
{
    SetMapCommandMode(0);
    ReleaseActiveOperation();
}

// Applies only to an aircraft that is in a group; for any other selection nothing happens.
void OrderSelectedPlaneToLand()
{
    Unit* plane = FindUnit(SelectedUnitId());
    if (!plane || plane->TypeLetter() != 'P' || !plane->groupId) return;
    Group* group = FindGroup(plane->groupId);
    if (!group) return;
    // Leaving the group frees its station for another aircraft; the plane flies home to land.
    const std::uint16_t planeId = plane->GetId(), home = plane->GetHomeUnitId();
    group->RemoveMember(planeId);
    ScheduleLandAircraft(planeId, home);
}

// The destination is a shared value reached through a reference, so it is saved here and put back
// at the end; otherwise the last target would remain as the destination of later requests.
void RequestReplenishment(std::uint16_t supplierId, const std::vector<std::uint16_t>& targets)
{
    // Each target is the logistics request's destination in turn, the supplier its source.
    const std::uint16_t kept = LogisticsDestinationId();
    // An empty list still makes one request, with destination 0, because the substitute holds a
    // single zero. Targets 3 and 8 make two requests, in that order.
    for (const std::uint16_t t : targets.empty() ? std::vector<std::uint16_t>{0} : targets) {
        LogisticsDestinationId() = t;
        ExecuteLogisticsRequest(supplierId);
    }
    LogisticsDestinationId() = kept;
}
