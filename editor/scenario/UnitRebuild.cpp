/*
 * Units are rebuilt from the platform database, and a parameter file's settings are then applied
 * by unit name. RebuildUnitsFromDatabase works in ordered passes: the units first, then the groups
 * that depend on them, then queued events, side views and group networks. The parameter steps read
 * a count and numbered entry names from the file, then look up sections built from each name and
 * apply them to the units that match. They share the reading helpers and Say, which reports to the
 * console and, unless told otherwise, to the log.
 */
#include "editor/scenario/UnitRebuild.h"

#include <fstream>
#include <iostream>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/DataLinkEvents.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "common/IniFile.h"
#include "editor/scenario/EditorVariants.h"
#include "editor/scenario/UnitMaintenance.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "sensors/SensorStateEvent.h"

namespace {

// Parameter-file values are at most this long; longer ones are refused, not cut.
constexpr std::size_t kMaxParameterValue = 100;
// Unit names are cut to this length before they are compared, while names from the parameter file
// are not. A unit with a 40-character name is therefore matched by its first 31 characters, and a
// longer name in the file matches nothing.
constexpr std::size_t kNameLength = 31;

void Say(const std::string& line, bool log = true)
{
    std::cout << line << '\n';
    if (!log) return;
    // The log is opened for appending and closed again for each line, so earlier lines and earlier
    // runs are kept. If it cannot be opened, the line still reaches the console.
    std::ofstream out(kRebuildLogName, std::ios::app);
    if (out) out << line << '\n';
}

std::string Name31(const Unit& u) { return u.name.substr(0, kNameLength); }

// A snapshot of the list, so that rebuilding or regrouping units does not disturb the walk over
// them. It holds plain pointers: a unit deleted during the walk must not be used afterwards.
std::vector<Unit*> UnitsInOrder(Arena& world)
{
    std::vector<Unit*> units;
    for (Unit* u = world.Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) units.push_back(u);
    return units;
}

/// A parameter value: false when missing or longer than the file may hold (told once).
bool ReadValue(IniFile& ini, const std::string& section, const std::string& key, std::string& value)
{
    // Cleared first, so a caller finds an empty string after a failure, not the previous value.
    value.clear();
    std::string v;
    if (!ini.GetString(section, key, v, 4096)) return false;
    if (v.size() > kMaxParameterValue) {
        Say(section + " " + key + " value longer than " + std::to_string(kMaxParameterValue) + " characters refused");
        return false;
    }
    value = v;
    return true;
}

/// The entry count, or -1 after the count message.
long ReadEntryCount(IniFile& ini)
{
    // A file that could not be opened is treated like a missing count, so both end in the same
    // message and in -1, with which the callers' loops from 1 to n do not run at all. A count of 0
    // is accepted and does nothing either.
    const std::int32_t n = ini.GetStatus() == IniStatus::OpenFailed ? IniFile::kMissingInteger
                                                                     : ini.GetLong("RebuildUnits", "TotalUnitNumber");
    if (n == IniFile::kMissingInteger || n < 0 || n > 65535) {
        Say("Unit Rebuild parameter not not be found!");
        return -1;
    }
    return n;
}

/// Entry i's unit name; false (after its message) when the key is missing or its value refused.
bool ReadEntryName(IniFile& ini, long i, std::string& name)
{
    // Entries are numbered from 1: a count of 2 reads UnitNumber1 and UnitNumber2.
    const std::string key = "UnitNumber" + std::to_string(i);
    if (ReadValue(ini, "RebuildUnits", key, name)) return true;
    Say("Unit # " + std::to_string(i) + " could not be found: " + name);
    return false;
}

bool IsRadarType(std::uint32_t k) { return k == 1 || k == 10; }
bool IsSonarType(std::uint32_t k) { return k == 5 || k == 11 || k == 13 || k == 17; }

/// Switches the sensors of the class (unit's own and its mounts') active and sets the class's flag.
void SwitchEmitterOn(Unit& u, int emitter)
{
    // Indexed by emitter: 0 radar, 1 ECM, 2 sonar. The key and message tables in
    // ApplyRebuildEmconSettings use the same order, so they must change together.
    static constexpr std::uint32_t kFlag[3] = {0x20000, 0x40000, 0x10000};
    auto matches = [emitter](std::uint32_t k) {
        return emitter == 0 ? IsRadarType(k) : emitter == 1 ? k == 7 : IsSonarType(k);
    };
    // The flag is set even when the unit carries no matching sensor. Nothing here clears a flag or
    // switches a sensor off.
    u.SetFlags(kFlag[emitter]);
    auto activate = [&](IDListOfFileMgr<Sensor>& list) {
        for (Sensor* s = list.First(); s; s = IDListOf<Sensor>::Next(s))
            if (matches(s->GetSensorType())) s->SetState(sensor::kActive);
    };
    activate(u.sensors);
    for (Mount* m = u.mounts.First(); m; m = IDListOf<Mount>::Next(m)) activate(m->sensors);
}

void MakeSideCurrent(Arena& world, Side* side)
{
    // The three settings belong together: the current network follows the side's current unit, or
    // becomes 0 without one, and the group selection is emptied because it was made under the
    // former side.
    world.Sides().SetCurrentSide(side);
    const Unit* u = side ? FindUnit(side->operations.CurrentUnit()) : nullptr;
    world.SetCurrentNetworkId(u ? u->networkId.Get() : 0);
    SetSelectedUnitIds({});
}

}  // namespace

void CheckUnitMissionAfterRebuild(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) return;
    Side* side = GetUnitSide(unitId);
    if (!side) return;
    OperationsManager& ops = side->operations;
    // A unit on a named mission ends the check here, so its aircraft entries are not examined at
    // all.
    if (MissionRec* m = ops.GetMissionOfUnit(unitId); m && !m->GetDisplayNameForUnit(unitId).empty()) return;
    MoveUnitToMissionOfItsSide(*u, OperationsManager::kNoMission, true);
    PlaneRecList* aircraft = AircraftListOf(*u);
    if (!aircraft) return;
    // The moves are collected first and carried out after the walk, so that the list is not
    // changed while it is being traversed.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> moves;  // entry, its mission
    for (PlaneRec* p = aircraft->First(); p; p = PlaneRecList::Next(p)) {
        MissionRec* m = ops.FindMission(p->missionId);
        if (m && !m->GetDisplayNameForUnit(0).empty()) continue;
        // Entries already on mission 1, the one the moves below lead to, need no move.
        if (p->missionId != 1) moves.emplace_back(p->GetId(), p->missionId.Get());
    }
    for (auto [entry, mission] : moves) ops.MovePlaneRecRef(entry, unitId, mission, 1);
}

void RebuildUnitsFromDatabase(bool withMagazines)
{
    Arena* world = CurrentWorld();
    if (!world) return;
    // 1: every unit anew, its runways and mission checked, groups' members put right.
    for (Unit* u : UnitsInOrder(*world)) {
        // The id is taken before the rebuild and the unit is looked up again by it for the group
        // check, so that step does not rely on the old pointer.
        const std::uint16_t id = u->GetId();
        u->RebuildFromDatabase();
        if (withMagazines) u->RebuildMagazines();
        CheckAircraftRunways(*u);
        CheckUnitMissionAfterRebuild(id);
        if (Unit* still = FindUnit(id); still && still->GroupType() != 0)
            if (Group* g = dynamic_cast<Group*>(still)) g->VerifyMembers();
    }
    // 2: groups and air groups recompute themselves from their rebuilt members.
    for (Unit* u : UnitsInOrder(*world)) {
        const int t = u->GetUnitType();
        // A second pass is needed because a group may stand before its members in the list and
        // would then have been computed from equipment not yet rebuilt.
        if (t == 'G' || t == 'A') u->RebuildFromDatabase();
    }
    // 3: merges queued against the old equipment go.
    GameEventManager& events = world->Events();
    // The search restarts from the beginning each time, since the event just found has been
    // deleted and cannot serve as a starting point.
    while (GameEvent* e = events.FindNext(nullptr, Code(EventType::MergeNetwork))) {
        events.Remove(e, true);
        delete e;
    }
    // 4: each side's view and mission defaults; the side current before stays current.
    SideManager& sides = world->Sides();
    if (Side* first = sides.Sides().First()) {
        Side* before = sides.GetCurrentSide();
        for (Side* s = first; s; s = SideList::Next(s)) {
            // The view refresh works on the current side, so each side is made current in turn.
            // The one already current is left as it is.
            if (sides.GetCurrentSide() != s) MakeSideCurrent(*world, s);
            OperationsManager& ops = s->operations;
            // A current unit that no longer exists is replaced by the side's default before the
            // view is built from it.
            if (!FindUnit(ops.CurrentUnit())) ops.SetCurrentUnit(ops.FindDefaultCurrentUnit());
            if (Unit* cu = FindUnit(ops.CurrentUnit())) {
                SetCurrentNetwork(FindNetwork(cu->networkId));
                RefreshPlayerSideView();
            }
            RefreshMissionDefaults(ops.Missions());
        }
        // If no side was current before, the first one becomes current.
        Side* back = before ? before : first;
        MakeSideCurrent(*world, back);
        const Unit* cu = FindUnit(back->operations.CurrentUnit());
        world->SetCurrentNetworkId(cu ? cu->networkId.Get() : 0);
    }
    // 5: each group checks its network at once; its queued checks go.
    for (Unit* u : UnitsInOrder(*world)) {
        if (u->GroupType() == 0) continue;
        const std::uint16_t id = u->GetId();
        // Queued checks are removed before the immediate one runs; in the other order, a check
        // queued by HandleEvent itself would be lost.
        events.RemoveUnitEvents(id, Code(EventType::GroupCheckNet));
        GroupCheckNetEvent check(id, 0);
        check.HandleEvent();
    }
}

namespace {
// Takes a plain function pointer, so the lambdas passed in cannot capture anything.
void WithSelectedUnit(void (*op)(Unit&))
{
    if (!CurrentWorld()) return;
    if (Unit* u = FindUnit(SelectedUnitId())) op(*u);
}
}  // namespace

// Rebuilds just this unit: the runway and mission checks, group recomputation and network clean-up
// of RebuildUnitsFromDatabase are not run.
void RebuildSelectedUnit() { WithSelectedUnit([](Unit& u) { u.RebuildFromDatabase(); }); }
void RebuildSelectedUnitMagazines() { WithSelectedUnit([](Unit& u) { u.RebuildMagazines(); }); }

void RebuildAllUnitMagazines()
{
    if (Arena* world = CurrentWorld())
        for (Unit* u : UnitsInOrder(*world)) u->RebuildMagazines();
}

void RebuildAllUnits() { RebuildUnitsFromDatabase(false); }

void ApplyRebuildEmconSettings(const std::string& path)
{
    Arena* world = CurrentWorld();
    IniFile ini(path);
    if (ini.GetStatus() == IniStatus::OpenFailed) Say("Rebuild Parameter file NOT found!!!");
    // After a failed open this still runs and adds the count message, then returns -1, so the loop
    // is skipped.
    const long n = ReadEntryCount(ini);
    static const char* const kKeys[3] = {"Radar", "ECM", "Sonar"};
    static const char* const kFound[3] = {" Radar EMCON state is: ", " ECM EMCON state is: ", " Sonar EMCON state is: "};
    static const char* const kMissing[3] = {" No radar EMCON state", " No ECM EMCON state", " No sonar EMCON state"};
    for (long i = 1; i <= n; ++i) {
        std::string name;
        if (!ReadEntryName(ini, i, name)) continue;  // an unnamed entry would match every unnamed unit
        const std::string key = "UnitNumber" + std::to_string(i);
        bool found[3] = {};
        for (int c = 0; c < 3; ++c) {
            std::string value;
            // The presence of the key decides; its value goes into the message and is not
            // interpreted. For an entry named Alpha the section is Alpha_EMCON.
            if (ReadValue(ini, name + "_EMCON", kKeys[c], value)) {
                Say(key + kFound[c] + value);
                found[c] = true;
            } else {
                Say(key + kMissing[c], false);
            }
        }
        // Without a world the entries are still read and reported, but nothing is switched.
        if (!world) continue;
        for (Unit* u : UnitsInOrder(*world)) {
            // There is no break after a match, so all units sharing the name are switched.
            if (Name31(*u) != name) continue;
            if (!found[0] && !found[1] && !found[2]) continue;
            for (int c = 0; c < 3; ++c)
                if (found[c]) SwitchEmitterOn(*u, c);
            SensorStateEvent::UpdateSummaries(*u);  // the emitting and jamming marks follow the sensors
            u->RefreshSensorValues();
        }
    }
}

void ApplyRebuildParentSettings(const std::string& path)
{
    Arena* world = CurrentWorld();
    IniFile ini(path);
    if (ini.GetStatus() == IniStatus::OpenFailed) Say("Rebuild Parameter file NOT found!!!", false);
    const long n = ReadEntryCount(ini);
    for (long i = 1; i <= n; ++i) {
        std::string name;
        if (!ReadEntryName(ini, i, name)) continue;
        const std::string key = "UnitNumber" + std::to_string(i);
        std::string parent;
        if (!ReadValue(ini, name + "_Parent", "Parent", parent)) {
            Say(key + " parent unit not found", false);
            continue;  // no parent named: the aircraft keep theirs
        }
        Say(key + " Parent unit is: " + parent);
        if (!world) continue;
        // 0 stands for no unit of that name, in which case the aircraft keep their parent.
        std::uint16_t parentId = 0;
        for (Unit* u : UnitsInOrder(*world))
            if (Name31(*u) == parent) parentId = u->GetId();  // the last one of that name wins
        if (parentId == 0) continue;
        // Applies to single aircraft of that name. Unlike RebaseSelectedAircraft, no runway, ship
        // or space test is made, so the file's word is final.
        for (Unit* u : UnitsInOrder(*world))
            if (u->GetUnitType() == 'P' && Name31(*u) == name) SetAircraftParent(*u, parentId);
    }
}

void WriteRebuildNameReport()
{
    const std::string rule(57, '-');
    Say(rule);
    Say("Unit name in Scenario ---> Vs <---  Unit name in Database");
    Say(rule);
    Arena* world = CurrentWorld();
    if (!world) return;
    // A generic lambda because each annex list has its own record type. A missing list or record
    // gives an empty name, so the report line is still written with nothing after the dashes.
    auto nameOf = [](auto* list, std::uint16_t id) -> std::string {
        if (!list) return {};
        const auto* r = list->Find(id);
        return r ? r->name : std::string();
    };
    for (Unit* u : UnitsInOrder(*world)) {
        const int t = u->GetUnitType();
        const std::uint16_t id = u->databaseId;
        std::string dbName;
        if (t == 'S') dbName = nameOf(ShipAnnex, id);
        else if (t == 'F') dbName = nameOf(FacilityAnnex, id);
        else if (t == 'U') dbName = nameOf(SubAnnex, id);
        else if (t == 'P') dbName = nameOf(PlaneAnnex, id);
        else continue;
        Say(Name31(*u) + " ---- " + dbName);
        // Aircraft entries are listed beneath ships and facilities, one indented line each with
        // class and loadout names.
        if (t != 'S' && t != 'F') continue;
        if (PlaneRecList* aircraft = AircraftListOf(*u))
            for (PlaneRec* p = aircraft->First(); p; p = PlaneRecList::Next(p))
                Say("      " + nameOf(PlaneAnnex, p->classId) + "  :  " + nameOf(LoadoutAnnex, p->loadoutId));
    }
}
