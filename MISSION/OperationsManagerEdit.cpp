// The operations manager's side of the mission windows: creating, naming, filling and deleting missions.
// Least forms: the mission kinds do not exist yet, so a created mission is a base record of its kind and
// create code; its zone or targets are kept here, unsaved, until the kinds keep them.
#include <algorithm>
#include <memory>
#include <string>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "MISSION/AircraftLoadouts.h"
#include "MISSION/FerryMission.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/StrikeMission.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/ReadyAircraftEvent.h"
#include "MISSION/ZonedMission.h"
#include "common/StringRegistry.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"

namespace {
// Gives the label a zoned mission's description starts with. Any other kind yields nullptr, which
// MissionDescription takes as the sign to answer the mission's name instead.
const char* ZonedKindText(std::uint16_t kind)
{
    switch (kind) {
    case 3: return "Patrol";
    case 4: return "Transit";
    case 5: return "Recon";
    case 9: return "Ground Recon";
    default: return nullptr;
    }
}
}  // namespace

// Several create codes share one kind, and the two numberings do not run parallel: codes 6 and 7
// both give kind 5, while code 5 gives kind 9. An unknown code gives 0, which GetMissionList keeps
// out of its list.
std::uint16_t OperationsManager::KindOfCreateCode(std::uint16_t createCode)
{
    switch (createCode) {
    case 1: case 2: case 3: return 3;
    case 4: return 4;
    case 5: return 9;
    case 6: case 7: return 5;
    case 8: return 7;
    case 9: case 10: case 11: case 12: return 6;
    case 13: return 8;
    default: return 0;
    }
}

namespace {
constexpr std::uint32_t kBadCreateCodeText = 0x7B010E, kBadZonedCodeText = 0x7B010F, kInterceptNameText = 0x7B010C;
/// Default settings of an intercept: weapons free, radar active, sonar passive, ECM off.
constexpr std::uint32_t kInterceptSettingsFlags = 0x80002404;

// Loads a text resource, with the fallback standing in when the load comes back empty, so a
// message or mission name is not blank.
std::string Text(std::uint32_t id, const char* fallback)
{
    std::string text = ResourceLoader::Load(id);
    return text.empty() ? std::string(fallback) : text;
}

/// An intercept over the targets; valid once its members are in.
std::unique_ptr<MissionRec> NewIntercept(Side* side, const std::vector<std::uint16_t>& targets)
{
    // The constructor takes a pointer to a vector it may change, so it gets a local copy and the
    // caller's selection stays as it was.
    std::vector<std::uint16_t> given = targets;
    const std::string name = Text(kInterceptNameText, "Intercept").substr(0, OperationsManager::kMaxMissionNameBytes);
    return std::make_unique<InterceptMissionRec>(name.c_str(), &given, side);
}
}  // namespace

// Makes a strike (codes 9 to 12) or a ferry (code 13) and answers its id, or 0 when nothing was
// made. Only a bad code is reported to the player here; an empty selection or a lack of ids ends
// quietly.
std::uint16_t OperationsManager::CreateMission(const std::string& name, std::uint16_t createCode,
                                               const std::vector<std::uint16_t>& targets)
{
    if (!missions::RunsMissions()) return 0;  // the server makes the missions a client asks for
    if (createCode < 9 || createCode > 13) {
        ReportNonfatalError(Text(kBadCreateCodeText, "That mission type cannot be created."));
        return 0;
    }
    if (targets.empty()) return 0;
    // Created missions do not get ids below 3, which DeleteMission and MissionZone also refuse. An
    // id still in the list is refused as well, since two records under one id could not be told
    // apart by a lookup.
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;  // the ids ran out
    // Each target is tried as the base in turn. A 0 from RegisterMission means that one did not
    // work, so with targets 20 and 31, a refused 20 leads to a new record built on 31.
    if (createCode == 13) {
        // The first selected unit that makes a usable target base.
        for (const std::uint16_t base : targets)
            if (const std::uint16_t id = RegisterMission(std::make_unique<FerryMissionRec>(
                    createCode, name.substr(0, kMaxMissionNameBytes).c_str(), m_side, base)))
                return id;
        return 0;
    }
    // Codes 9-12: a strike on the selection.
    const std::uint16_t id = RegisterMission(
        std::make_unique<StrikeMissionRec>(createCode, name.substr(0, kMaxMissionNameBytes).c_str(), m_side, targets));
    return id;
}

// Takes create codes 1 to 7 only. Unlike CreateMission it does not turn away an empty list of
// points itself, but leaves the verdict on the zone to registration.
std::uint16_t OperationsManager::CreateZonedMission(const std::string& name,
                                                    const std::vector<std::uint16_t>& referencePoints,
                                                    std::uint16_t createCode)
{
    if (!missions::RunsMissions()) return 0;
    if (createCode < 1 || createCode > 7) {
        ReportNonfatalError(Text(kBadZonedCodeText, "That zoned mission type cannot be created."));
        return 0;
    }
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;
    std::unique_ptr<MissionRec> mission =
        NewZonedMission(createCode, name.substr(0, kMaxMissionNameBytes).c_str(), m_side, referencePoints);
    // A zone the kind cannot work with is told to the player by its validity test; the mission goes.
    return RegisterMission(std::move(mission));
}

// Makes an intercept that has no members yet, so it is inserted without the RegisterMission step
// the other kinds go through. The caller must move units in and then call FinishInterceptMission,
// which drops the mission if it is still not valid.
std::uint16_t OperationsManager::CreateInterceptMission(const std::vector<std::uint16_t>& targets)
{
    if (targets.empty()) return 0;
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;
    const std::uint16_t id = InsertNewMission(NewIntercept(m_side, targets));
    if (!id) return 0;
    // Only the flags are set by hand; the other settings go in with the values a fresh
    // MissionSettings has.
    MissionSettings settings;
    settings.flags = kInterceptSettingsFlags;
    FindMission(id)->ApplySettings(settings);
    return id;
}

// Builds an intercept around the given aircraft in three steps: create the empty mission, move
// each unit in, then let FinishInterceptMission keep or delete it. The answer is therefore 0 when
// no usable member was found, even though a mission existed for a moment.
std::uint16_t OperationsManager::CreateAirStrike(const std::vector<std::uint16_t>& targets,
                                                 const std::vector<std::uint16_t>& aircraft)
{
    if (targets.empty() || aircraft.empty() || m_side == nullptr) return 0;
    const std::uint16_t id = CreateInterceptMission(targets);
    if (!id) return 0;
    const auto listed = [&](std::uint16_t unitId) { return std::find(aircraft.begin(), aircraft.end(), unitId) != aircraft.end(); };
    for (const std::uint16_t unitId : aircraft) {
        const Unit* u = FindUnit(unitId);
        // An id that names no unit, or a unit of another side, is passed over and the rest of the
        // list still goes.
        if (!u || u->sideId != m_side->GetId()) continue;
        // A unit that belongs to no mission record is first put under kNoMission, because the two
        // calls below move it out of its current mission and need one to start from.
        if (MissionOf(unitId) == 0) AssignUnit(unitId, kNoMission);
        if (u->GroupType() != 0) {
            SetUnitMissionFromCurrent(unitId, id);
            continue;
        }
        // A plane leaves its group only if that group is not going too. With plane 41 in group 40,
        // the list {41} detaches it, while {40, 41} leaves it in place because the group is moved
        // as a whole.
        const std::uint16_t groupId = u->groupId;
        if (groupId != 0 && groupId != unitId && !listed(groupId)) {
            // A client's groups are the server's: it asks, and the server detaches the plane.
            if (missions::RunsMissions()) DetachUnitFromGroup(unitId, groupId);
            else SendGroupDetach(unitId, groupId);
        }
        MoveUnitFromCurrent(unitId, id, false);
    }
    return FinishInterceptMission(id);
}

// The closing step after the members are in; called earlier it would delete an intercept that is
// merely still empty. A 0 tells the caller that the id must not be used any more.
std::uint16_t OperationsManager::FinishInterceptMission(std::uint16_t missionId)
{
    MissionRec* mission = missionId > 2 ? FindMission(missionId) : nullptr;
    if (!mission) return 0;
    // Nothing else would end a mission that never had a member: it has no network to be passed over.
    if (!mission->IsValid()) {
        DeleteMission(missionId);
        return 0;
    }
    mission->BuildDescription();
    return missionId;
}

// Each strike code has a mask of target categories, and one shared bit is enough to accept the
// target. For code 10 the mask 0xC7F0 accepts category 0x10 but not 0x4. Codes outside 9 to 12
// accept nothing.
bool OperationsManager::CanStrikeTarget(std::uint16_t createCode, std::uint16_t id)
{
    if (!missions::RunsMissions()) return false;
    std::uint32_t mask = 0;
    switch (createCode) {
    case 9: mask = 0x4; break;
    case 10: mask = 0xC7F0; break;
    case 11: mask = 0x1; break;
    case 12: mask = 0x2; break;
    default: return false;
    }
    // This comes before the category test, so members of the player's own network are refused
    // whatever their category.
    if (IsInPlayerNetwork(id)) return false;
    // An id that names a unit is judged by that unit's category and the function ends here. Only
    // an id without a unit is looked up as a contact, in the network the world currently shows.
    if (Unit* u = FindUnit(id)) return (ContactFacts().Category(*u) & mask) != 0;
    const Arena* world = CurrentWorld();
    Network* shown = world ? FindNetwork(world->CurrentNetworkId()) : nullptr;
    const Contact* c = shown ? shown->FindContact(id) : nullptr;
    return c && (c->category & mask) != 0;
}

// Here the list gives the targets, while the members come from the units the player has selected.
// Unlike CreateAirStrike it detaches no plane from its group, and it applies the intercept
// settings only if every moved unit is an aircraft.
std::uint16_t OperationsManager::CreateInterceptForSelection(const std::vector<std::uint16_t>& targets)
{
    if (targets.empty()) return 0;
    if (m_nextId < 3 || HasMission(m_nextId)) return 0;
    const std::uint16_t id = InsertNewMission(NewIntercept(m_side, targets));
    MissionRec* mission = FindMission(id);
    if (!mission) return 0;
    const Arena* world = CurrentWorld();
    const std::uint16_t shown = world ? world->CurrentNetworkId() : 0;
    bool allAircraft = true, moved = false;
    for (const std::uint16_t unitId : SelectedUnitIds()) {
        Unit* u = FindUnit(unitId);
        // Only units of this side that are on the currently shown network join; others in the
        // selection stay where they are.
        if (!u || !m_side || u->sideId != m_side->GetId() || u->networkId != shown) continue;
        moved = true;
        // Type letters P and A count as aircraft. A single moved unit of another type clears the
        // flag for the whole mission, which then keeps the settings it was created with.
        if (u->TypeLetter() != 'P' && u->TypeLetter() != 'A') allAircraft = false;
        if (u->GroupType() != 0) SetUnitMissionFromCurrent(unitId, id);
        else MoveUnitFromCurrent(unitId, id, false);
    }
    // The test has to wait until after the loop, because an intercept is valid only once it has
    // members.
    if (!mission->IsValid()) {
        // An invalid mission answers none, so that no caller goes on with a deleted id.
        DeleteMission(id);
        return 0;
    }
    // The moved flag is needed because allAircraft starts true and would stay so if no unit had
    // been moved.
    if (moved && allAircraft) {
        MissionSettings settings;
        settings.flags = kInterceptSettingsFlags;
        mission->ApplySettings(settings);
    }
    mission->BuildDescription();
    return id;
}

std::vector<std::uint16_t> OperationsManager::MissionIds() const
{
    std::vector<std::uint16_t> ids;
    // The list's walking calls are not const, so the cast is needed; nothing is changed through
    // it. The other const readers below do the same.
    auto& list = const_cast<MissionRecList&>(m_missions);
    for (const MissionRec* m = list.First(); m; m = MissionRecList::Next(m)) ids.push_back(m->Id());
    return ids;
}

// The pointer leads into the mission record itself, so it must not be kept past a rename or the
// deletion of the mission. An unknown mission and one without a name both answer nullptr.
const std::string* OperationsManager::MissionName(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    return m && m->name ? &*m->name : nullptr;
}

bool OperationsManager::SetMissionName(std::uint16_t missionId, const std::string& name)
{
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return false;
    m->name = name.substr(0, kMaxMissionNameBytes);
    return true;
}

// For a zoned mission the text is the kind's label followed by the zone's ids: a patrol over
// points 12 and 15 reads "Patrol 12 15". Kinds without a label, and create codes above 7, answer
// the mission's name, which may be empty.
std::string OperationsManager::MissionDescription(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    if (!m) return {};
    const std::string name = m->name ? *m->name : std::string();
    const char* kind = ZonedKindText(m->kind);
    if (!kind || m->createCode > 7) return name;
    std::string text = kind;
    if (const auto zone = MissionZone(missionId))
        for (const std::uint16_t p : *zone) text += " " + std::to_string(p);
    return text;
}

// Empties the mission before erasing it: units and aircraft entries go to kNoMission first, so
// none is left carrying the id of a record that is gone. Ids below 3 cannot be deleted.
bool OperationsManager::DeleteMission(std::uint16_t missionId)
{
    if (missionId < 3) return false;
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return false;
    for (const std::uint16_t unitId : UnitsOf(missionId)) MoveUnit(missionId, unitId, kNoMission, false);
    for (PlaneRec* e : EntriesOf(missionId)) e->SetMission(kNoMission);
    m_missions.Erase(m);
    // A settings record left behind would be handed out again by MissionSettingsRecord if a later
    // mission got this id, and a cursor left behind would point at no mission.
    m_settings.erase(missionId);
    if (m_cursor == missionId) m_cursor = 0;
    return true;
}

// Makes the list the mission's membership. If it holds units 5 and 6 and the list is {6, 9}, unit
// 5 goes to kNoMission and 6 and 9 are assigned. Ids without a unit and units of type W are not
// assigned.
bool OperationsManager::SetUnitList(std::uint16_t missionId, const std::vector<std::uint16_t>& units)
{
    if (missionId == 0 || !HasMission(missionId)) return false;
    for (const std::uint16_t unitId : UnitsOf(missionId))
        if (std::find(units.begin(), units.end(), unitId) == units.end()) MoveUnit(missionId, unitId, kNoMission, false);
    for (const std::uint16_t unitId : units) {
        const Unit* u = FindUnit(unitId);
        if (!u || u->TypeLetter() == 'W') continue;
        AssignUnit(unitId, missionId);
    }
    return true;
}

// No value means the mission is unknown or not zoned, which differs from a zoned mission with an
// empty list. The cast of a null record gives null, so an unknown id needs no test of its own.
std::optional<std::vector<std::uint16_t>> OperationsManager::MissionZone(std::uint16_t missionId) const
{
    if (missionId < 3) return std::nullopt;
    const auto* zoned = dynamic_cast<const ZonedMission*>(const_cast<MissionRecList&>(m_missions).Find(missionId));
    if (!zoned || zoned->createCode < 1 || zoned->createCode > 7) return std::nullopt;
    return zoned->ZoneIds();
}

bool OperationsManager::MissionOption(std::uint16_t missionId) const
{
    const MissionRec* m = const_cast<MissionRecList&>(m_missions).Find(missionId);
    return m && (m->flags & MissionRec::kWeaponsFree) != 0;
}

void OperationsManager::SetMissionOption(std::uint16_t missionId, bool on)
{
    if (MissionRec* m = m_missions.Find(missionId)) m->SetWeaponsFree(on);
}

// Closes the edit that GetMissionList opened. With apply, the missions' edit copies are committed
// first and the separate settings records after them; without it, both are thrown away.
void OperationsManager::EndMissionEdit(bool apply)
{
    // A client's server changes the missions: the edit goes out, and the copies go here as on cancel.
    if (apply && missions::GetBuild() == missions::Build::Client) {
        if (m_side != nullptr) SendMissionsEdited(m_side->GetId());
        apply = false;
    }
    // The windows change names, units and zones directly until missions keep edited copies; only the
    // settings records wait for the end of the edit.
    m_editing = false;
    std::map<std::uint16_t, std::pair<MissionSettings, MissionSettings>> records;
    // The swap empties m_settings whether the edit is applied or cancelled, so the next edit
    // starts with fresh records.
    records.swap(m_settings);
    if (m_copies) {
        m_copies = false;
        if (apply) CommitEditCopies();
        // This walk starts only after the commit, which may have erased missions. It runs on
        // cancel as well, so no mission keeps a copy from a closed edit.
        for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) m->DropEdit();
    }
    if (!apply) return;
    for (auto& [id, record] : records) {
        // The record as edited and as handed out are compared by their written bytes. An untouched
        // one is skipped, because applying it would put old values over anything the mission was
        // given in the meantime.
        ByteWriter edited, handedOut;
        record.first.Write(edited);
        record.second.Write(handedOut);
        if (edited.Data() == handedOut.Data()) continue;
        if (MissionRec* m = m_missions.Find(id)) m->ApplySettings(record.first);
    }
}

// Besides building the list, this opens an edit: every mission begins its copy, including those of
// kind 0 and 1 that are not shown. EndMissionEdit must follow to commit or drop the copies.
DialogList OperationsManager::GetMissionList()
{
    DialogList list;
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) {
        if (m->kind != 1 && m->kind != 0) list.push_back(m->MakeListEntry());
        m->BeginEdit();
    }
    m_copies = true;
    m_editing = true;
    return list;
}

// Works in passes over all missions, each finished before the next begins, with the kNoMission
// record as the pool between them. Without that record nothing is committed.
void OperationsManager::CommitEditCopies()
{
    MissionRec* none = m_missions.Find(kNoMission);
    if (!none) return;
    // The pointers are gathered beforehand so that the last loop can erase missions without
    // walking the list it is changing.
    std::vector<MissionRec*> others;
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m))
        if (m != none) others.push_back(m);
    // All missions give aircraft back before any takes some. Handled one mission at a time, a
    // mission early in the list could ask for planes that a later one had not yet returned.
    for (MissionRec* m : others) m->ReturnAircraftForEdit(*none);
    for (MissionRec* m : others) m->TakeEditedAircraft(*none);
    if (auto* standing = dynamic_cast<NoMissionRec*>(none)) standing->ApplyEditedAircraft();
    for (MissionRec* m : others) m->ApplyEditedUnitRemovals(*none);
    for (MissionRec* m : others) none->ApplyEditedUnitAdditions(*m);
    for (MissionRec* m = m_missions.First(); m; m = MissionRecList::Next(m)) m->FinishEditedAircraft();
    // Deletion comes after the passes for aircraft and units, which still need the records.
    // Missions with ids up to kPlotted stay even when marked.
    for (MissionRec* m : others)
        if (m->Id() > kPlotted && m->editDeleted) {
            if (m_cursor == m->Id()) m_cursor = 0;
            m_missions.Erase(m);
        }
    none->RestepAllUnits();
    none->editSettings.reset();
}

// Hands the windows a record to edit in place: the mission's own copy if there is one, otherwise a
// kept pair. The pointer into the pair holds until the mission is deleted or the edit ends.
MissionSettings* OperationsManager::MissionSettingsRecord(std::uint16_t missionId)
{
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return nullptr;
    // While the missions hold edit copies the windows edit the mission's own copy.
    if (m_copies && m->editSettings) return m->editSettings.get();
    // A second request finds the same record, with the changes made so far, rather than a new
    // reading of the mission.
    if (auto it = m_settings.find(missionId); it != m_settings.end()) return &it->second.first;
    auto& kept = m_settings[missionId];
    const MissionSettings record = SettingsOf(*m);
    // Both halves start equal; the caller changes only the first, and the second stays as the
    // measure EndMissionEdit compares it with.
    kept = {record, record};
    return &kept.first;
}

// Looks in the same order as MissionSettingsRecord but answers a value and keeps no record, so
// merely reading leaves nothing to compare at the end of the edit.
MissionSettings OperationsManager::EditedSettings(std::uint16_t missionId)
{
    MissionRec* m = m_missions.Find(missionId);
    if (!m) return {};
    if (m_copies && m->editSettings) return *m->editSettings;
    if (auto it = m_settings.find(missionId); it != m_settings.end()) return it->second.first;
    return SettingsOf(*m);
}

MissionSettings OperationsManager::SettingsOf(MissionRec& mission)
{
    MissionRec* m = &mission;
    MissionSettings record;
    record.pursuitRadius = m->pursuitRadius;
    // Only the bits that are settings are copied; the mission's other flags stay out of the
    // record.
    record.flags = m->flags & MissionRec::kSettingsBits;
    for (std::size_t i = 0; i < MissionRec::kPlanValues; ++i) record.intermittence[i] = m->plan[i];
    if (m->parameters && !m->parameters->GetName().empty())
        record.parameterSet = StringRegistry::GetId(m->parameters->GetName());
    record.followOn = m->followOn;
    record.startWindow_s = m->startWindow_s;
    const Arena* world = CurrentWorld();
    // The delay is the time left, not the time of the event: a start at 500 with the clock at 380
    // gives 120 seconds. A start already reached leaves the delay at its default.
    if (const GameEvent* start = m->FindStartEvent(); start && world && start->GetTime() > world->GameTime())
        record.startDelay_s = start->GetTime() - world->GameTime();
    return record;
}

// Collects a mission's aircraft entries from all units of this side. The pointers lead into the
// units' own lists and carry no ownership.
std::vector<PlaneRec*> OperationsManager::EntriesOf(std::uint16_t missionId)
{
    std::vector<PlaneRec*> entries;
    Arena* world = CurrentWorld();
    if (!world || !m_side) return entries;
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u)) {
        if (u->sideId != m_side->GetId()) continue;
        PlaneRecList* list = AircraftListOf(*u);
        if (!list) continue;
        // An entry with mission id 0 counts as one of kNoMission, so aircraft that were never
        // assigned show up there too.
        for (PlaneRec* e = list->First(); e; e = PlaneRecList::Next(e))
            if (e->missionId == missionId || (missionId == kNoMission && e->missionId == 0)) entries.push_back(e);
    }
    return entries;
}

// An unknown mission gives no value, while a known one without aircraft gives an empty list.
// Entries that are launching, waiting to launch or down to zero aircraft are left out.
std::optional<std::vector<MissionAircraftLine>> OperationsManager::MissionAircraft(std::uint16_t missionId)
{
    if (!m_missions.Find(missionId)) return std::nullopt;
    std::vector<MissionAircraftLine> refs;
    for (const PlaneRec* e : EntriesOf(missionId)) {
        if (e->IsLaunching() || (e->status & PlaneRec::kLaunchPending) || e->count == 0) continue;
        refs.push_back(MissionAircraftLine{e->hostId, static_cast<std::uint16_t>(e->GetId()), e->classId, e->count, e->loadoutId});
    }
    return refs;
}

// Answers the number of aircraft moved, not of lines handled. A line whose host or entry is gone,
// has changed side or mission, or is launching is skipped and the others still go.
std::uint16_t OperationsManager::MoveMissionAircraft(const std::vector<MissionAircraftLine>& aircraft, std::uint16_t from,
                                                     std::uint16_t to)
{
    if (!m_missions.Find(from) || !m_missions.Find(to) || !m_side) return 0;
    std::uint16_t moved = 0;
    for (const MissionAircraftLine& line : aircraft) {
        Unit* host = FindUnit(line.hostId);
        PlaneRecList* list = host && host->sideId == m_side->GetId() ? AircraftListOf(*host) : nullptr;
        PlaneRec* e = list ? list->Find(line.entryId) : nullptr;
        if (!e || e->IsLaunching() || !(e->missionId == from || (from == kNoMission && e->missionId == 0))) continue;
        // Loadouts change through ReselectMissionLoadout, which readies anew: the split keeps the entry's.
        PlaneRecRef ref(0, *e);
        // A smaller count takes part of the entry: 3 out of 8 moves three and leaves five. Zero,
        // or a count at or above the entry's, leaves the reference at the whole entry.
        if (line.count != 0 && line.count < e->count) ref.count = static_cast<std::uint8_t>(line.count);
        if (!list->SplitPlaneRec(ref, true, 0xFFFF)) continue;
        // After the split the reference names the entry that holds the taken aircraft, so it is
        // looked up by that id; e may be the part that stays.
        if (PlaneRec* taken = list->Find(ref.entryId)) {
            taken->SetMission(to, true);
            moved = static_cast<std::uint16_t>(moved + taken->count);
        }
    }
    return moved;
}

// Splits count aircraft off the first matching entry and answers the new entry's id, or 0. The
// entry must hold more than count, so some always remain: 2 from an entry of 6 works, but an entry
// of exactly 2 is passed over.
std::uint16_t OperationsManager::SplitMissionAircraft(std::uint16_t hostId, std::uint16_t missionId,
                                                      std::uint16_t classId, std::uint16_t loadoutId, std::uint16_t count)
{
    if (count == 0 || !m_missions.Find(missionId)) return 0;
    for (PlaneRec* e : EntriesOf(missionId)) {
        if (e->hostId != hostId || e->classId != classId || e->loadoutId != loadoutId || e->IsLaunching() ||
            e->count <= count)
            continue;
        Unit* host = FindUnit(hostId);
        PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
        PlaneRecRef ref(0, *e);
        ref.count = static_cast<std::uint8_t>(count);
        if (list && list->SplitPlaneRec(ref, true, 0xFFFF)) return ref.entryId;
        return 0;
    }
    return 0;
}

// Joins the mission's entries of one class and loadout on one host and answers the count of the
// resulting entry. The first match is the one the others are measured against; those with
// different ready bits stay separate.
std::uint16_t OperationsManager::MergeMissionAircraft(std::uint16_t hostId, std::uint16_t missionId,
                                                      std::uint16_t classId, std::uint16_t loadoutId)
{
    if (!m_missions.Find(missionId)) return 0;
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    if (!list) return 0;
    PlaneRec* into = nullptr;
    std::vector<PlaneRec*> joined;
    for (PlaneRec* e : EntriesOf(missionId)) {
        if (e->hostId != hostId || e->classId != classId || e->loadoutId != loadoutId || e->IsLaunching() ||
            (e->status & PlaneRec::kLaunchPending))
            continue;
        if (!into) into = e;
        // Only aircraft equally ready fly as one entry.
        else if ((e->status & PlaneRec::kReadyBits) == (into->status & PlaneRec::kReadyBits) &&
                 std::uint32_t{into->count} + e->count <= 0xFF)
            joined.push_back(e);
    }
    if (!into) return 0;
    // With nothing to join, the single entry already is the result, and its count is answered
    // without touching the list.
    if (joined.empty()) return into->count;
    // The first vector owns the references and must outlive the merge call, which gets only bare
    // pointers to them. The entry to merge into stands first.
    std::vector<std::unique_ptr<PlaneRecRef>> refs;
    std::vector<PlaneRecRef*> pointers;
    refs.push_back(std::make_unique<PlaneRecRef>(0, *into));
    for (PlaneRec* e : joined) refs.push_back(std::make_unique<PlaneRecRef>(0, *e));
    for (auto& r : refs) pointers.push_back(r.get());
    const std::uint16_t kept = list->MergePlaneRecs(pointers);
    // The result is looked up through the id the merge returned instead of reusing the earlier
    // entry pointers, since the merge changes the list they lead into.
    const PlaneRec* merged = kept ? list->Find(kept) : nullptr;
    return merged ? static_cast<std::uint16_t>(merged->count) : std::uint16_t{0};
}

// Picks the loadout that suits the mission's target types for this aircraft class and host.
// Answers the loadout the entry ends up with, or 0 if the entry is missing, launching or in
// another mission.
std::uint16_t OperationsManager::ReselectMissionLoadout(std::uint16_t hostId, std::uint16_t missionId,
                                                        std::uint16_t entryId)
{
    MissionRec* m = m_missions.Find(missionId);
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = m && host ? AircraftListOf(*host) : nullptr;
    PlaneRec* e = list ? list->Find(entryId) : nullptr;
    if (!e || e->missionId != missionId || e->IsLaunching()) return 0;
    const std::uint16_t best = SelectBestLoadout(m->targetTypes, e->classId, host);
    // No better choice is not a failure: the entry keeps its loadout and its readiness, and no
    // rearming starts.
    if (best == 0 || best == e->loadoutId) return e->loadoutId;
    // The aircraft are rearmed: not ready until the readying the new loadout asks ends.
    e->ClearStatusFlags(PlaneRec::kReadyBits);
    e->ChangeLoadout(best, true, 0xFFFF, true);
    return best;
}
