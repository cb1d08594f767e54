/*
 * Answers the interface's questions about units, sides and contacts, and carries out the player's
 * orders on them. The checks behind an order run in sequence and post the text of the first one
 * that fails, so a refused order gives one message. What passes ends in a scheduled event, in a
 * direct change or, in a client build, for battery recharge and contact orders, in a message to
 * the server. Many functions take no unit and act on the current selection, so the caller must
 * have set it beforehand. The last functions bring the view up to date and clear selections.
 */
#include "gameui/Game2UIAccess.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Propulsion.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteUnitEvent.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UIQueries.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "uikit/GlobalUILock.h"
#include "uikit/UIWindowManager.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"

namespace {
constexpr double kSnorkelDepth_m = -20.0;

void Refuse(const char* text) { PostGameMessage(text); }

Unit* SelectedUnit() { return FindUnit(SelectedUnitId()); }

// The speed the submarine's plant gives at that depth, ordered now.
void OrderSpeedForDepth(Unit& u, double depth_m)
{
    // Going through SetUnitSpeed replaces speed orders still queued for the boat.
    SetUnitSpeed(u.GetId(), u.GetMaxSpeedAtAltitude(3, depth_m, true));
}
}  // namespace

Side* GetUnitSide(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    return u ? FindSide(u->sideId) : nullptr;
}

std::uint16_t GetPlayerSideId()
{
    Arena* world = CurrentWorld();
    return world ? world->Sides().CurrentSide() : 0;
}

bool UnitExists(std::uint16_t unitId) { return FindUnit(unitId) != nullptr; }

ThreatManager* GetThreatManager(std::uint16_t sideId)
{
    // Side 0 stands for the current side. The result points into the Side object itself, so it
    // must not be kept longer than that side lives.
    Side* side = sideId ? FindSide(sideId) : GetCurrentSide();
    return side ? &side->threats : nullptr;
}

std::uint16_t GetUnitMissionId(std::uint16_t unitId)
{
    Side* side = GetUnitSide(unitId);
    return side ? side->operations.MissionOf(unitId) : 0;
}

bool IsSideCurrentUnit(std::uint16_t unitId) { return IsOperationsManagerUnit(unitId); }

// A unit outside the player's network is named from the contact, never from the unit's own record,
// so its real name does not leak. On failure the buffer is left as an empty string.
bool GetUnitNameForPlayer(std::uint16_t id, char (&name)[32])
{
    std::memset(name, 0, sizeof name);
    if (IsInPlayerNetwork(id)) {
        const Unit* u = FindUnit(id);
        if (!u) return false;
        // Copies at most 31 characters; the last byte stays zero from the memset. A name of 40
        // characters is cut to its first 31.
        std::strncpy(name, u->name.c_str(), sizeof name - 1);
        return true;
    }
    Network* net = GetCurrentNetwork();
    const Contact* c = net ? net->FindContact(id) : nullptr;
    if (!c) return false;
    c->GetName(name, sizeof name);
    name[sizeof name - 1] = '\0';
    return true;
}

bool AreFriendly(std::uint16_t sideA, std::uint16_t sideB)
{
    Arena* world = CurrentWorld();
    if (!world) RaiseFatalError("gam2side::AreFriendly: SideMan is NULL");
    return world->Sides().AreFriendly(sideA, sideB);
}

bool AreHostile(std::uint16_t sideA, std::uint16_t sideB)
{
    Arena* world = CurrentWorld();
    if (!world) RaiseFatalError("gam2side::AreHostile: SideMan is NULL");
    return world->Sides().AreHostile(sideA, sideB);
}

bool IsKnownToPlayer(std::uint16_t id)
{
    if (IsInPlayerNetwork(id)) return true;
    Network* net = GetCurrentNetwork();
    const Contact* c = net ? net->FindContact(id) : nullptr;
    // Having a contact is not enough: while its classId is 0 the answer is still false.
    return c && c->classId != 0;
}

bool CanEditFormation()
{
    const Unit* u = SelectedUnit();
    // A selected group stands for itself and a member leads to its group. No selection, or a unit
    // whose group is not found, ends as null and gets the first refusal.
    const Unit* group = !u ? nullptr : u->GroupType() ? u : FindUnit(u->groupId);
    if (!group) {
        Refuse("Can't edit formation for non-groups!");
        return false;
    }
    if (group->GroupType() == 'A') {
        Refuse("Can't edit the formation for Aircraft Groups!");
        return false;
    }
    // Control is tested on the selected unit, which may be a member, and not on the group found
    // above.
    if (!IsPlayerUnit(u->GetId())) {
        Refuse("Can't edit a formation you don't control!");
        return false;
    }
    return true;
}

namespace {
// True for an aircraft whose group exists and is of type 'A'. An aircraft in another kind of group
// may still be ordered on its own.
bool IsAircraftInAirGroup(const Unit& u)
{
    if (u.TypeLetter() != 'P' || u.groupId == 0) return false;
    const Unit* g = FindUnit(u.groupId);
    return g && g->GroupType() == 'A';
}
}  // namespace

bool CanSetSpeed()
{
    // The null test has to stay first, as the later tests dereference the unit.
    const Unit* u = SelectedUnit();
    if (!u) {
        Refuse("Can't set speed for non-units!");
        return false;
    }
    if (IsAircraftInAirGroup(*u)) {
        Refuse("Can't set speed for individual aircraft in Aircraft Groups!");
        return false;
    }
    if (!IsPlayerUnit(u->GetId())) {
        Refuse("Can't set speed/alt for a unit you don't control!");
        return false;
    }
    return true;
}

bool CanNavigate()
{
    const Unit* u = SelectedUnit();
    if (!u) {
        Refuse("Can't navigate non-units!");
        return false;
    }
    if (u->TypeLetter() == 'F' || u->GroupType() == 'B') {
        Refuse("Can't navigate land units!");
        return false;
    }
    if (IsAircraftInAirGroup(*u)) {
        Refuse("Can't navigate aircraft in air groups!");
        return false;
    }
    // Tested last, so a land unit of another side is refused as a land unit and not for lack of
    // control.
    if (!IsPlayerUnit(u->GetId())) {
        Refuse("Can't navigate units you do not control!");
        return false;
    }
    return true;
}

void OrderDetachUnit(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u) return Refuse("Can't detach a non-unit!");
    if (u->GroupType()) return Refuse("Can't detach a group from itself!");
    if (!IsPlayerUnit(unitId)) return Refuse("Can't detach units you do not control!");
    // Covers both a unit without a group and one whose groupId names a group that no longer
    // exists.
    if (u->groupId == 0 || !FindUnit(u->groupId)) return Refuse("Unit is not a member of a group!");
    DetachUnitFromGroup(unitId, u->groupId);
}

// Checks the selection, then leaves the work to the overload taking a Sub and posts what it
// returns. In a client build that overload returns no lines and no refusal, so nothing is posted
// here.
void ToggleBatteryRecharge()
{
    Unit* u = SelectedUnit();
    if (!u) return Refuse("Can't give orders to a non-unit!");
    if (u->GroupType()) return Refuse("Can't toggle recharge for a group!");
    if (!IsPlayerUnit(u->GetId())) return Refuse("Can't toggle recharge for units you do not control!");
    auto* sub = dynamic_cast<Sub*>(u);
    if (!sub || u->TypeLetter() != 'U') return Refuse("Can only toggle recharge for a submarine!");
    const char* refusal = nullptr;
    for (const char* line : ToggleBatteryRecharge(*sub, refusal)) PostGameMessage(line);
    if (refusal) Refuse(refusal);
}

// Returns the lines to show the player. refusal is cleared first and set only for a nuclear boat,
// so the caller can tell a refusal from an empty result.
std::vector<const char*> ToggleBatteryRecharge(Sub& sub, const char*& refusal)
{
    refusal = nullptr;
    // A boat at rest runs no plant and reports no endurance: its plants decide.
    bool nuclear = sub.GetEndurance() == -1;
    // One nuclear plant settles it, so the walk ends at the first one found.
    for (const Propulsion* p = sub.propulsion.First(); p && !nuclear; p = IDListOf<Propulsion>::Next(p))
        nuclear = p->primaryKind == engine::kNuclear;
    if (nuclear) {
        refusal = "Can't toggle recharge for a nuclear-powered submarine!";
        return {};
    }
    // A client's boat is the server's: it asks for the opposite of what the boat does now.
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MessageToggleBatteryRecharge(sub.GetId(), sub.recharging ? 0 : 1));
        return {};
    }
    if (sub.recharging) {
        sub.StopBatteryRecharge();
        // The depth is not changed on stopping; the speed is ordered again for where the boat is
        // now.
        OrderSpeedForDepth(sub, sub.altitude);
        return {"Battery recharge stopped"};
    }
    sub.StartBatteryRecharge();
    std::vector<const char*> lines{"Battery recharge started"};
    // A boat with AIP endurance left recharges at its present depth. Otherwise depth becomes the
    // snorkel depth, and the speed is taken for there and not for here: a boat at -150 without AIP
    // gets an altitude order of -20 and the speed its plant gives at -20.
    double depth = sub.altitude;
    if (sub.aipEndurance != 0) {
        lines.push_back("Switching to AIP system");
    } else {
        lines.push_back("Coming to snorkel depth");
        depth = kSnorkelDepth_m;
        SetUnitAltitude(sub.GetId(), static_cast<std::int32_t>(depth));
    }
    OrderSpeedForDepth(sub, depth);
    return lines;
}

void JettisonExcessLoad()
{
    Unit* u = SelectedUnit();
    if (!u) return Refuse("No unit selected");
    // A selected unit that is not an aircraft is passed over without a message.
    if (auto* p = dynamic_cast<Plane*>(u)) p->JettisonExcessStores();
}

void JettisonAllLoad()
{
    Unit* u = SelectedUnit();
    if (!u) return Refuse("No unit selected");
    if (auto* p = dynamic_cast<Plane*>(u)) p->JettisonAllStores();
}

void DeleteUnit(std::uint16_t unitId)
{
    // Only the player's own units: a stale or foreign id from a window removes nothing.
    if (!IsPlayerUnit(unitId)) return;
    // The unit is not removed here but when the event runs, so pointers to it held by the caller
    // stay good across this call.
    ScheduleEvent(new DeleteUnitEvent(unitId, 0));
}

void MarkContactsSeen(const std::vector<std::uint16_t>& ids)
{
    Network* net = GetCurrentNetwork();
    Arena* world = CurrentWorld();
    if (!net || !world) return;
    // Ids without a contact in the current network are skipped.
    for (std::uint16_t id : ids)
        if (Contact* c = net->FindContact(id)) c->lastDetectionTime = world->GameTime();
}

void DropContactTrack(std::uint16_t networkId)
{
    Network* net = FindNetwork(networkId);
    Contact* c = net ? net->FindContact(SelectedUnitId()) : nullptr;
    if (!c) return;
    char label[16] = {};
    c->GetTrackLabel(label, sizeof label);
    // The message is put together before the drop because it needs the contact's name and label.
    // In a client build it is posted at once, before the server has acted.
    PostGameMessage("Dropping track for " + c->Name().substr(0, 32) + " - " + label);
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgDropContact(networkId, SelectedUnitId()));
        return;
    }
    net->DropContact(SelectedUnitId());
}

void DeclareContactsHostile(std::uint16_t networkId)
{
    if (!FindNetwork(networkId)) return;
    std::vector<std::uint16_t> ids = SelectedUnitIds();
    // The selected unit may be missing from the multiple selection. It is added and the list
    // stored back, so that what is declared hostile matches what is shown as selected.
    if (SelectedUnitId() && std::find(ids.begin(), ids.end(), SelectedUnitId()) == ids.end()) {
        ids.push_back(SelectedUnitId());
        SetSelectedUnitIds(ids);
    }
    DeclareContactsHostile(networkId, ids);
}

void DeclareContactsHostile(std::uint16_t networkId, const std::vector<std::uint16_t>& ids)
{
    Network* net = FindNetwork(networkId);
    if (!net) return;
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgMarkContactHostile(networkId, SelectedUnitId(), ids));
        return;
    }
    for (std::uint16_t id : ids) {
        Contact* c = net->FindContact(id);
        if (!c || c->markedHostile) continue;
        // While the contact's side is unknown, only this contact can be marked. Once it is known,
        // the declaration is against that whole side and is made through the postures below.
        if (!(c->detectionFlags & Contact::kSideKnown)) {
            MarkContactHostile(*c);
            continue;
        }
        const std::uint16_t theirs = c->side;
        Arena* world = CurrentWorld();
        // The declaring sides are found through the network's member units. A side with several
        // members is met several times, which does no harm as the same posture is set again.
        for (Unit* m = world ? world->Units().First() : nullptr; m; m = IDListOf<Unit>::Next(m)) {
            if (!net->IsMember(m->GetId())) continue;
            Side* own = FindSide(m->sideId);
            // A side never changes its posture towards itself, and a posture of 2 is left as it
            // is; others become 1.
            if (!own || m->sideId == theirs || own->GetPosture(theirs) == 2) continue;
            own->SetPosture(theirs, 1);
        }
    }
}

void MarkContactStopped(std::uint16_t networkId)
{
    Network* net = FindNetwork(networkId);
    Contact* c = net ? net->FindContact(SelectedUnitId()) : nullptr;
    if (!c) return;
    // A client's contacts are the server's: it marks the kill there.
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgMarkContactAsProbableKill(networkId, SelectedUnitId()));
        return;
    }
    c->MarkStopped();
}

void MarkContactHostile(Contact& contact)
{
    // The early return keeps a repeated mark from raising the change flag again.
    if (contact.markedHostile) return;
    contact.changeFlags |= Contact::kMarkedHostile;
    contact.markedHostile = 1;
}

void RefreshPlayerSideView()
{
    if (!CurrentWorld()) return;
    // Joining comes before the refresh, so the new picture is built from the network with its
    // units already in it.
    OfferSideUnitsToShownNetwork();
    RefreshView(1);
}

void OfferSideUnitsToShownNetwork()
{
    Arena* world = CurrentWorld();
    if (!world) return;
    if (Side* side = world->Sides().GetCurrentSide()) {
        const std::uint16_t shown = world->CurrentNetworkId();
        std::vector<std::uint16_t> strays;
        // Collects the current side's units that are not in the shown network; units of other
        // sides are left out.
        for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u))
            if (u->sideId == side->GetId() && u->networkId != shown) strays.push_back(u->GetId());
        // Joining may move units between networks: the list is taken first.
        for (const std::uint16_t id : strays) side->JoinUnitToNetwork(id, true);
    }
    // Runs after the joins, for the groups of all sides, and also when there is no current side.
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->GroupType() != 0) u->UpdateDataBlock();
}

namespace {
// Map windows have id 10, 1000 to 9999, or 30000 and up; 999 and 10000 are not maps.
bool IsMapWindowId(std::uint16_t id) { return id == 10 || (id >= 1000 && id <= 9999) || id >= 30000; }
}  // namespace

void ClearMapSelection()
{
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    if (!windows) return;
    // Taken before the walk and held to the end, so the window list and the selection are used
    // under one lock.
    ThreadSafe guard(GlobalUILock());
    bool mapOpen = false;
    for (UI_WINDOW_OBJECT* o = windows->First(); o && !mapOpen; o = UIW_WINDOW::Next(o))
        mapOpen = IsMapWindowId(o->numberId);
    // Without an open map window the selection is kept as it is.
    if (!mapOpen) return;
    SetObjectSelection({});
    SetSelectedRefPointId(0);
}

void ClearPathEditSelection()
{
    DeleteEditedPath();
    FreeEditedThreatPoints();
    // The id has to return to 0: while it is set, RefreshSelectedUnitPath does not rebuild the
    // edited path.
    SetEditedThreatPolyId(0);
}
