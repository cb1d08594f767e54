/*
 * Carries out map commands: ids are resolved to units or contacts at the moment of the call, and
 * the work goes on to the mission, group, network or event code. Releasing and grouping first
 * leave out units the player does not command. On a multiplayer client the unassign order and the
 * track drop become requests to the server instead of local changes. The sonobuoy drops only
 * create an event, either for the event queue or for a path point.
 */
#include "gameui/Game2UICommands.h"
#include "gameui/NameEntry.h"
#include "Map/Map_Window.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIOrders.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/Messages.h"

namespace {
// Queued events a released unit no longer wants: its mission's manoeuvre, patrol and launch steps.
constexpr std::uint8_t kReleasedEventTypes[] = {16, 19, 21};
constexpr std::uint16_t kNoMission = 1;
}  // namespace

bool ReplayActive()
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback;
}

// The list is created on the first call and lives until the program ends; callers get a reference
// to that one list, so clearing it through the reference clears it for everybody.
std::vector<std::string>& CommandRecord()
{
    static std::vector<std::string> calls;
    return calls;
}

void ReleaseUnits(const std::vector<std::uint16_t>& ids)
{
    for (const std::uint16_t id : ids) {
        const Unit* u = FindUnit(id);
        if (!u || !IsPlayerUnit(*u)) continue;
        AssignUnitToMission(id, kNoMission, true);
        if (u->groupId) OrderDetachUnit(id);
        for (const std::uint8_t type : kReleasedEventTypes) RemoveUnitEvents(type, id);
    }
}

// The selected unit comes first and is not repeated: with 5 selected and a multi-selection of 5
// and 7 the list is 5, 7. On a client this also decides the message form, since a unit present in
// both selections still counts as one.
void ForceSelectedUnitUnassigned()
{
    std::vector<std::uint16_t> ids;
    if (const std::uint16_t selected = SelectedUnitId()) ids.push_back(selected);
    for (const std::uint16_t id : SelectedUnitIds())
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    if (missions::GetBuild() != missions::Build::Client) return ReleaseUnits(ids);
    const std::uint16_t sideId = GetPlayerSideId();
    if (ids.empty() || sideId == 0) return;
    // The server takes a named unit alone out of its mission and the list only with unit 0.
    if (ids.size() == 1) SendForceUnassigned(sideId, ids.front(), {});
    else SendForceUnassigned(sideId, 0, ids);
}

std::vector<std::uint16_t> GroupUnits(std::vector<std::uint16_t> ids)
{
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [](std::uint16_t id) {
                                 const Unit* u = FindUnit(id);
                                 return !u || !IsPlayerUnit(*u) || u->TypeLetter() == 'W';
                             }),
              ids.end());
    // Grouping comes before the group ids are read below, because a member's groupId has to show
    // the group it ended up in. Members 4 and 6 of group 9, listed together with 9 itself, give
    // the single answer 9; a unit left without a group gives 0 and is skipped.
    if (!ids.empty()) GroupUnitList(ids);
    std::vector<std::uint16_t> groups;
    for (const std::uint16_t id : ids) {
        const Unit* u = FindUnit(id);
        if (!u) continue;
        const std::uint16_t g = IsGroupUnit(id) ? id : std::uint16_t(u->groupId);
        if (g && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
    }
    return groups;
}

std::uint16_t CanDropSonobuoy(std::uint16_t unitId, std::uint8_t kind)
{
    Unit* u = FindUnit(unitId);
    return u ? FindDropSonobuoy(*u, kind, nullptr, nullptr, nullptr) : 0;
}

void DropSonobuoyNow(std::uint16_t unitId, std::uint8_t kind)
{
    if (!FindUnit(unitId)) return;
    ScheduleEvent(new DropSonoBuoyEvent(unitId, 0, kind));
}

void DropSonobuoyAtPoint(PathPoint& point, std::uint16_t unitId, std::uint8_t kind)
{
    point.AddEvent(new DropSonoBuoyEvent(unitId, 0, kind));
}

void DropTrack(std::uint16_t id)
{
    Network* net = GetCurrentNetwork();
    Contact* c = net ? net->FindContact(id) : nullptr;
    if (!c) return;
    char label[16] = {};
    c->GetTrackLabel(label, sizeof label);
    // Posted before the contact is dropped, while its name and label can still be read, and ahead
    // of the build check, so a client's player sees the line too.
    PostGameMessage("Dropping track for " + c->Name().substr(0, 32) + " - " + label);
    // A client's contacts are the server's: it drops the track there.
    if (missions::GetBuild() == missions::Build::Client) {
        SendClientMessage(MsgDropContact(net->GetId(), id));
        return;
    }
    net->DropContact(id);
}

void FireAtPosition(const LatLonPoint& position) { OrderAttackPosition(position); }

void OpenNameOrNumberDialog(Map_Window& window, int which)
{
    CommandRecord().push_back("OpenNameOrNumberDialog " + std::to_string(which));
    // The pointer argument selects the overload that takes a UIW_WINDOW; passing the reference on
    // would call this function again without end.
    OpenNameOrNumberDialog(static_cast<UIW_WINDOW*>(&window), which);
}
