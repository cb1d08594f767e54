/*
 * Unit edits act on the current world and look units up again by id, so a stale id ends the call
 * or skips that entry. Rebasing takes two calls: GatherAircraftToRebase fills a static id list,
 * and RebaseSelectedAircraft later walks it against the chosen target. SetUnitSide runs through a
 * list dialog instead, its unit id travelling in the spec until OK brings it to OnUnitSideChosen.
 * Deletion and side changes are done by handling an event on the spot, or, for a deletion at a
 * waypoint, by leaving the event on the path.
 */
#include "editor/scenario/UnitMaintenance.h"

#include "Arena/Arena.h"
#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/EventTypes.h"
#include "Event/UnitFateEvents.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/GameErrors.h"
#include "gameui/RefreshView.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "sensors/Network.h"

namespace {
// Tested with a plain AND, so either of the two bits is enough to pass as ship capable.
constexpr std::uint32_t kShipCapableBits = 0x20100000;
constexpr std::uint32_t kSelectListLayout = 12;

const AnnexPlane* PlaneClass(std::uint16_t id) { return PlaneAnnex ? PlaneAnnex->Find(id) : nullptr; }
}  // namespace

// A field of 3 stays 3, 8 gives 4 and 9 also gives 4, since the division drops the remainder; the
// highest field, 511, gives 255. A flag word of 0 requires nothing.
int RunwayRequirement(std::uint32_t planeFlags)
{
    const int r = static_cast<int>((planeFlags >> 11) & 0x1FF);
    return r > 4 ? r / 2 : r;
}

void CheckAircraftRunways(Unit& unit)
{
    PlaneRecList* aircraft = AircraftListOf(unit);
    if (!aircraft) return;
    // A facility's answer is its base's when that is larger.
    const int level = unit.GetAircraftCapacity(0, 1);
    for (PlaneRec* p = aircraft->First(); p; p = PlaneRecList::Next(p)) {
        const AnnexPlane* cls = PlaneClass(p->classId);
        // A level equal to the requirement is enough: a class needing 4 passes at level 4 and is
        // reported at 3. An entry whose class is not in the annex is passed over without a
        // message.
        if (!cls || level >= RunwayRequirement(cls->planeFlags)) continue;
        PostGameMessage(std::to_string(unit.GetId()) + " " + unit.name + " has an inadequate runway to launch " +
                        cls->modelNumber + " " + cls->name + "\n");
    }
}

void SetAircraftParent(Unit& aircraft, std::uint16_t parentId)
{
    // The cast yields null for a unit that is not a Plane, which is how other units stay
    // untouched.
    if (Plane* p = dynamic_cast<Plane*>(&aircraft)) p->homeBaseId = parentId;
}

void DeleteUnit(const PathPoint* waypoint, std::uint16_t unitId)
{
    Arena* world = CurrentWorld();
    Unit* u = world ? FindUnit(unitId) : nullptr;
    if (!u) return;
    // Held by a unique_ptr so that the return for an unmatched waypoint frees the event; release()
    // gives it up once a path point takes it.
    auto event = std::make_unique<DeleteUnitEvent>(unitId, 0);
    if (waypoint) {
        // The point is found by exact equality of both coordinates, so the waypoint must carry the
        // same values as the unit's own path point, not merely lie near it. The first match takes
        // the event.
        for (PathPoint* p = u->path.First(); p; p = p->Next())
            if (p->location.latitude == waypoint->location.latitude &&
                p->location.longitude == waypoint->location.longitude) {
                p->AddEvent(event.release());
                return;
            }
        return;  // no such point on the unit's path: nothing to wait on
    }
    // From here on the unit may no longer exist, so the clean-up below works with unitId and never
    // touches u again.
    event->HandleEvent();
    event.reset();
    for (Network* n = world->Networks().First(); n; n = IDListOfFileMgr<Network>::Next(n)) {
        n->DropContact(unitId);
        n->ProcessContactChanges();
    }
    GameEventManager& events = world->Events();
    for (GameEvent* e = events.FindNext(nullptr, Code(EventType::NewContact)); e;) {
        // The successor is fetched before e can be deleted, because the search continues from an
        // event that must still be in the queue.
        GameEvent* next = events.FindNext(e, Code(EventType::NewContact));
        if (e->GetUnitId() == unitId) {
            events.Remove(e, true);
            delete e;
        }
        e = next;
    }
}

void RepositionSelectedUnit(const LatLonPoint& position)
{
    Unit* u = CurrentWorld() ? FindUnit(SelectedUnitId()) : nullptr;
    if (!u) {
        ReportNonfatalError("Tried to reposition an invalid unit!");
        return;
    }
    // The old path is dropped before the move, so the unit does not keep waypoints laid from its
    // former place.
    u->ClearPath();
    u->SetLocation(position);
    RefreshView(0);
}

std::vector<std::uint16_t>& AircraftToRebase()
{
    // One list for the whole program, returned by reference: it keeps its ids between the
    // gathering and the rebasing, and the next gathering clears it.
    static std::vector<std::uint16_t> ids;
    return ids;
}

bool GatherAircraftToRebase()
{
    std::vector<std::uint16_t>& ids = AircraftToRebase();
    ids.clear();
    // The selected unit goes in first, with no test of type or side; RebaseSelectedAircraft passes
    // over whatever is neither an aircraft nor an air group.
    if (SelectedUnitId() != 0) ids.push_back(SelectedUnitId());
    const Side* current = GetCurrentSide();
    for (std::uint16_t id : SelectedUnitIds()) {
        Unit* u = FindUnit(id);
        if (!u || !current || u->sideId != current->GetId()) continue;
        const int t = u->GetUnitType();
        // The selected unit is already in the list, so its id is left out here; otherwise it would
        // be rebased and reported twice.
        if ((t == 'A' || t == 'P') && id != SelectedUnitId()) ids.push_back(id);
    }
    return !ids.empty();
}

void RebaseSelectedAircraft(std::uint16_t targetId)
{
    std::string text;
    Unit* target = CurrentWorld() ? FindUnit(targetId) : nullptr;
    const int level = target ? target->GetAircraftCapacity(1, 0) : 0;
    if (!target || level <= 0) {
        text = "No unit selected or selected unit cannot operate aircraft\n";
    } else {
        const int t = target->GetUnitType();
        const bool shipBased = t == 'S' || t == 'G';
        for (std::uint16_t id : AircraftToRebase()) {
            Unit* u = FindUnit(id);
            if (!u) continue;
            Plane* plane = nullptr;
            std::vector<std::uint16_t> members;
            if (u->GetUnitType() == 'A') {
                // An air group is judged by its leader's class alone, yet its whole member count
                // must find room and every member found gets the new base. Without a leader that
                // is a Plane the group is skipped.
                plane = dynamic_cast<Plane*>(FindUnit(u->GroupLeaderId()));
                members = u->GroupMemberIds();
            } else if (u->GetUnitType() == 'P') {
                plane = dynamic_cast<Plane*>(u);
                members = {id};
            }
            if (!plane) continue;
            const AnnexPlane* cls = PlaneClass(plane->databaseId);
            // An unknown class counts as flags 0: it is refused by a ship or group target as not
            // ship capable, but passes the runway test elsewhere because its requirement is 0.
            const std::uint32_t flags = cls ? cls->planeFlags : 0;
            const std::size_t count = members.size();
            if (shipBased && (flags & kShipCapableBits) == 0) {
                text += u->name + " unable to rebase to " + target->name + " : Not Ship Capable\n";
            } else if (RunwayRequirement(flags) > level) {
                text += u->name + " unable to rebase to " + target->name + " : Runway too short\n";
            } else if (target->GetFreeAircraftSpace(flags) < count) {
                continue;  // no room: no line
            } else {
                for (std::uint16_t m : members)
                    if (Unit* mu = FindUnit(m)) SetAircraftParent(*mu, targetId);
                text += count < 2 ? u->name + " base changed to  " + target->name + "\n"
                                  : u->name + " x " + std::to_string(count) + " base changed to  " + target->name + "\n";
            }
        }
    }
    // All results are joined into a single message; when the aircraft were skipped without a line,
    // nothing is posted.
    if (!text.empty()) PostGameMessage(text);
}

void OpenSelectList(std::unique_ptr<DialogSpec> spec, const std::string& title)
{
    if (!spec) return;
    spec->layout = kSelectListLayout;
    // The first entry stands selected unless a later one is marked.
    if (!spec->lists.empty()) {
        DialogList& list = spec->lists.front();
        bool later = false;
        for (std::size_t i = 1; i < list.size(); ++i) later = later || list[i].Selected();
        // With three entries and the third marked, the first gets state 0; with none of the later
        // ones marked it gets 1, so OK finds a choice in a non-empty list.
        if (!list.empty()) list.front().state = later ? 0 : 1;
    }
    ShowDialog(std::move(spec), 2, 2, title);
}

namespace {
void OnUnitSideChosen(DialogSpec& spec)
{
    std::uint32_t side = 0;
    if (!spec.lists.empty())
        for (const dialog_list_member& m : spec.lists.front())
            if (m.Selected()) side = m.id;  // the last one marked
    const std::uint32_t unitId = spec.bigNumbers.empty() ? 0 : spec.bigNumbers.front();
    // Both ids are looked up anew when OK arrives, so a unit or side that has gone by then leaves
    // everything as it was.
    if (!FindUnit(static_cast<std::uint16_t>(unitId)) || !FindSide(static_cast<std::uint16_t>(side))) return;
    UnitSetSideEvent event(unitId, static_cast<std::int16_t>(side), 0);
    event.HandleEvent();
}
}  // namespace

void SetUnitSide(std::uint16_t unitId)
{
    Arena* world = CurrentWorld();
    if (!world || !FindUnit(unitId)) return;
    DialogList sides;
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) {
        dialog_list_member m;
        // The text is cut to 32 characters for display; the choice comes back through the id, so
        // sides whose cut names look alike stay distinct.
        m.text = s->name.substr(0, 32);
        m.id = s->GetId();
        sides.push_back(std::move(m));
    }
    auto spec = NewDialogSpec(kSelectListLayout, OnUnitSideChosen);
    AddListDialData(*spec, std::move(sides));
    AddBigNumberItem(*spec, unitId);
    OpenSelectList(std::move(spec), "Set Unit Side");
}

void NotifyUnitRenamed(std::uint16_t unitId)
{
    Arena* world = CurrentWorld();
    if (!world) return;
    // Conditions of any side may name the unit, so its own side is not enough. A side without
    // conditions has a null root and is skipped.
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s))
        if (VictoryCondition* root = s->victory.Root()) root->RefreshNames(unitId);
}
