// The mission windows' edit copies: while the mission list is open, units, aircraft references and
// settings are moved between copies only; the operations manager commits them in a fixed order or
// drops them, so the running missions never see a half-made edit.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "common/PropertySetManager.h"
#include "common/StringRegistry.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "common/ResourceLoader.h"
#include "scenario/Side.h"

namespace {
// GetUnitList marks a copy kListed when it hands the unit to a dialog, and SetUnitList sets it
// back to kKept if the unit returns. A copy still kListed at commit time is a unit that leaves the
// mission.
constexpr std::uint16_t kKept = 0, kListed = 1;  // an edited unit record's mark

bool OnDisplayedNetwork(const Unit& u) { return IsPlayerView(0, u.networkId); }

// Looks the entry up afresh through its host. The result is null when the host is gone, has no
// aircraft list or no longer holds the entry, so callers must test it.
PlaneRec* EntryOf(const PlaneRecRef& ref)
{
    Unit* host = FindUnit(ref.hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    return list ? list->Find(ref.entryId) : nullptr;
}

/// Takes the first reference out of the list; null when it is empty.
std::unique_ptr<PlaneRecRef> TakeFirst(PlaneRecRefList& list)
{
    PlaneRecRef* first = list.First();
    if (!first) return nullptr;
    list.Remove(first);
    return std::unique_ptr<PlaneRecRef>(first);
}

void CancelEntryLaunches(std::uint16_t hostId, std::uint16_t entryId)
{
    const auto type = static_cast<std::uint8_t>(EventType::LaunchAircraft);
    for (GameEvent* e = FindNextUnitEvent(type, nullptr, hostId); e;) {
        // The next event is fetched before the cancel, because the search resumes from e and e may
        // not outlive it.
        GameEvent* next = FindNextUnitEvent(type, e, hostId);
        if (static_cast<LaunchAircraftEvent*>(e)->entryId == entryId) CancelAircraftLaunch(static_cast<LaunchAircraftEvent*>(e));
        e = next;
    }
}
}  // namespace

// Rebuilds the unit copies and settings from the running mission. editAircraft is not cleared
// here, and BuildEditedAircraft keeps a list that already has entries, so an earlier edit must
// have been finished or dropped first.
void MissionRec::BeginEdit()
{
    editDeleted = 0;
    editUnits.RemoveAll();
    auto s = std::make_unique<MissionSettings>();
    s->pursuitRadius = pursuitRadius;
    s->flags = flags & kSettingsBits;
    for (std::size_t i = 0; i < kPlanValues; ++i) s->intermittence[i] = plan[i];
    // The set is recorded only if its name is still registered; otherwise parameterSet keeps its
    // initial value.
    SmartPointer<PropertySet> registered;
    if (parameters && !parameters->GetName().empty() && GetPropertySet(parameters->GetName(), registered))
        s->parameterSet = StringRegistry::GetId(parameters->GetName());
    s->followOn = followOn;
    s->startDelay_s = 0;
    s->startWindow_s = 0;
    if (GameEvent* start = FindStartEvent()) {
        const auto* action = static_cast<const MissionActionEvent*>(start);
        const Arena* world = CurrentWorld();
        const std::uint32_t now = world ? world->GameTime() : 0;
        // The delay is the time still left: a start at 5000 seen at 4400 gives 600. A start
        // already due gives 0, where the unsigned subtraction would wrap.
        s->startDelay_s = start->GetTime() > now ? start->GetTime() - now : 0;
        if (action->Action() == MissionActionEvent::kDelayedWakeUp) s->startWindow_s = startWindow_s;
    }
    editSettings = std::move(s);
    // A group's own record carries the group's id (a group is its own group): it is listed and its
    // members, which follow it, are not.
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if ((rec->groupId == 0 || rec->isGroup) && !editUnits.Find(rec->UnitId()))
            editUnits.Insert(std::make_unique<MissionUnitRec>(rec->UnitId()));
    BuildEditedAircraft();
}

void MissionRec::DropEdit()
{
    editDeleted = 0;
    editUnits.RemoveAll();
    editAircraft.RemoveAll();
    editSettings.reset();
}

dialog_list_member MissionRec::MakeListEntry()
{
    dialog_list_member m;
    m.text = (IsWaiting() ? "[D]" : "") + Name();
    m.id = Id();
    m.flags = 0;
    return m;
}

// Fills a dialog's list and marks each unit put into it kListed, so a second call before
// SetUnitList leaves those units out. A mission deleted in the edit gives nullopt, which differs
// from an empty list.
std::optional<DialogList> MissionRec::GetUnitList(MissionRec* filter)
{
    if (editDeleted) return std::nullopt;
    DialogList list;
    for (MissionUnitRec* rec = editUnits.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        Unit* u = FindUnit(rec->UnitId());
        if (!u || (filter && !filter->AcceptsUnit(rec->UnitId())) || !OnDisplayedNetwork(*u) || rec->task == kListed) continue;
        rec->task.SetRaw(kListed);
        dialog_list_member m;
        switch (u->TypeLetter()) {
        case 'A': case 'B': case 'F': case 'G': case 'g': m.text = u->name.substr(0, 31); break;
        default: m.text = ContactFacts().ClassName(*u) + " " + u->name; break;
        }
        m.id = rec->UnitId();
        list.push_back(std::move(m));
    }
    if (HasDisplayedAircraftInEdit()) {
        dialog_list_member m;
        m.text = ResourceLoader::Load(kEditAircraftText) + std::to_string(CountAircraft()) + ResourceLoader::Load(kEditAircraftEndText);
        list.push_back(std::move(m));
    }
    return list;
}

void MissionRec::SetUnitList(DialogList list)
{
    for (const dialog_list_member& m : list) {
        // Ids outside 1 to 65535 are not unit ids; without the upper check 65536 would narrow to
        // 0.
        if (m.id == 0 || m.id > 0xFFFF) continue;
        const auto unitId = static_cast<std::uint16_t>(m.id);
        // A unit this mission listed gets its mark back; one coming from another mission gets a
        // new copy. Units missing from the list stay kListed and so leave at commit.
        if (MissionUnitRec* rec = editUnits.Find(unitId)) rec->task.SetRaw(kKept);
        else editUnits.Insert(std::make_unique<MissionUnitRec>(unitId));
    }
}

void MissionRec::DeleteInEdit(MissionRec& noMission)
{
    editDeleted = 1;
    for (MissionUnitRec* rec = editUnits.First(); rec; rec = MissionUnitRecList::Next(rec)) {
        // A copy already marked kListed has been handed out, so only the kept ones pass to
        // noMission.
        if (rec->task != kKept) continue;
        rec->task.SetRaw(kListed);
        auto copy = std::make_unique<MissionUnitRec>(*rec);
        copy->task.SetRaw(kKept);
        // noMission may still hold a copy marked kListed from when it gave the unit away.
        // Replacing it makes the unit count as kept there.
        if (MissionUnitRec* old = noMission.editUnits.Find(copy->UnitId())) noMission.editUnits.Erase(old);
        noMission.editUnits.Insert(std::move(copy));
    }
    if (std::unique_ptr<PlaneRecRefList> shown = GetEditedAircraftList()) {
        // SettleAgainst moves only references marked removed, so each one is marked to send the
        // whole displayed list back.
        for (PlaneRecRef* ref = shown->First(); ref; ref = PlaneRecRefList::Next(ref)) ref->removed = 1;
        UnassignEditedAircraft(std::move(shown), noMission.editAircraft);
    }
}

// Copies the running references once per edit; later calls keep the copies as edited. False means
// there are no aircraft in either list.
bool MissionRec::BuildEditedAircraft()
{
    if (editAircraft.Count() != 0) return true;
    if (aircraft.Count() == 0) return false;
    const Arena* world = CurrentWorld();
    const std::uint32_t now = world ? world->GameTime() : 0;
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        if (const PlaneRec* entry = EntryOf(*ref)) {
            ref->minutesToReady = 0;
            if (!entry->IsReady() && !(entry->status & PlaneRec::kLaunchPending) && entry->readyTime > now) {
                // Whole minutes, rounded down: 1000 seconds left gives 16, and 45 seconds gives 0.
                // The cap keeps the value within 16 bits.
                const std::uint32_t minutes = (entry->readyTime - now) / 60;
                if (minutes != 0) ref->minutesToReady = static_cast<std::uint16_t>(std::min<std::uint32_t>(minutes, 0xFFFE));
            }
        }
        editAircraft.Insert(std::make_unique<PlaneRecRef>(*ref));
    }
    return true;
}

bool MissionRec::HasDisplayedAircraftInEdit()
{
    for (PlaneRecRef* ref = editAircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
        if (const Unit* host = FindUnit(ref->hostId); host && !ref->removed && OnDisplayedNetwork(*host)) return true;
    return false;
}

std::unique_ptr<PlaneRecRefList> MissionRec::GetEditedAircraftList()
{
    if (!BuildEditedAircraft()) return nullptr;
    // Merging comes before copying, so the ids given to the dialog are those SettleAgainst will
    // later look up in this list.
    MergeDuplicatePlaneRefs(editAircraft);
    auto shown = std::make_unique<PlaneRecRefList>();
    for (PlaneRecRef* ref = editAircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
        if (const Unit* host = FindUnit(ref->hostId); host && OnDisplayedNetwork(*host) && !ref->removed)
            shown->Insert(std::make_unique<PlaneRecRef>(*ref));
    if (shown->Count() == 0) return nullptr;
    return shown;
}

namespace {
/// One reference coming back from a dialog against the list it came from: that list's copy takes the
/// dialog's count, loadout and time and is marked removed when the player moved it. True when p moved.
bool SettleAgainst(PlaneRecRef& p, PlaneRecRefList& source)
{
    // Ids are local to a list, so p must come from a list copied out of this same source.
    if (PlaneRecRef* q = source.Find(p.GetId())) {
        q->count = p.count.Get();
        q->loadoutId = p.loadoutId.Get();
        q->minutesToReady = p.minutesToReady;
        if (!p.removed) return false;
        q->removed = 1;
        return true;
    }
    // An id unknown to the source is a new part, such as one split off in the dialog. If 6
    // aircraft come back as 4 under the old id and 2 under a new one marked removed, the source
    // keeps 4 and records the 2 as moved.
    auto copy = std::make_unique<PlaneRecRef>(p);
    copy->SetId(source.NextFreeId());
    source.Insert(std::move(copy));
    return p.removed != 0;
}
}  // namespace

// Here the dialog's list came from noMissionEdited, and what was marked removed there joins this
// mission's edit. UnassignEditedAircraft is the same exchange in the other direction.
void MissionRec::AssignEditedAircraft(std::unique_ptr<PlaneRecRefList> list, PlaneRecRefList* noMissionEdited)
{
    if (!list || !noMissionEdited) return;
    // The running aircraft must be copied before anything is inserted: a list that is no longer
    // empty would stop BuildEditedAircraft from ever adding them.
    BuildEditedAircraft();
    bool moved = false;
    while (std::unique_ptr<PlaneRecRef> p = TakeFirst(*list)) {
        if (!SettleAgainst(*p, *noMissionEdited)) continue;
        // The old id belongs to the source list and could clash here. The removed mark is cleared
        // too, or the aircraft would count as gone from its new mission.
        p->SetId(editAircraft.NextFreeId());
        p->removed = 0;
        editAircraft.Insert(std::move(p));
        moved = true;
    }
    list.reset();
    MergeDuplicatePlaneRefs(editAircraft);
    if (!moved)
        ShowUnitMessage(ResourceLoader::Load(kNothingAssignedText) + Name() + ResourceLoader::Load(kNothingAssignedEndText), SideId(), 0,
                        staffcat::kAircraftState);
}

void MissionRec::UnassignEditedAircraft(std::unique_ptr<PlaneRecRefList> list, PlaneRecRefList& noMissionEdited)
{
    if (!list) return;
    BuildEditedAircraft();
    while (std::unique_ptr<PlaneRecRef> p = TakeFirst(*list)) {
        if (!SettleAgainst(*p, editAircraft)) continue;
        p->SetId(noMissionEdited.NextFreeId());
        p->removed = 0;
        p->launchState = PlaneRecRef::kIdle;
        // Both ids are read before the insert, since p is null once it has been moved from.
        const std::uint16_t host = p->hostId, entry = p->entryId;
        noMissionEdited.Insert(std::move(p));
        CancelEntryLaunches(host, entry);
    }
    list.reset();
    MergeDuplicatePlaneRefs(editAircraft);
}

// First half of the aircraft commit: the running references go back to noMission, from which
// TakeEditedAircraft draws. Run it for every edited mission before any takes, or an aircraft moved
// between two missions is not yet in the pool. It must not be called on noMission itself, whose
// list would never empty.
void MissionRec::ReturnAircraftForEdit(MissionRec& noMission)
{
    // No copies means the aircraft were not edited, so they stay. Copies that are all marked
    // removed still count, and their aircraft are returned.
    if (editAircraft.Count() == 0) return;
    ClearLaunchHold();
    while (std::unique_ptr<PlaneRecRef> ref = TakeFirst(aircraft)) {
        ref->SetId(noMission.aircraft.NextFreeId());
        ref->missionId = noMission.Id();
        noMission.aircraft.Insert(std::move(ref));
    }
}

// Second half of the commit: uses up the edit list and claims from noMission what each remaining
// copy asks for. A copy whose aircraft is not in the pool is dropped.
void MissionRec::TakeEditedAircraft(MissionRec& noMission)
{
    bool took = false;
    while (std::unique_ptr<PlaneRecRef> p = TakeFirst(editAircraft)) {
        if (p->removed) continue;
        PlaneRecRef* held = noMission.aircraft.FindRef(p->hostId, p->entryId);
        if (!held) continue;
        std::unique_ptr<PlaneRecRef> mine = held->SplitOff(*p);
        if (!mine) continue;
        // A split may leave aircraft behind in the pool's reference, so it is erased only once its
        // count reaches zero.
        if (held->count == 0) noMission.aircraft.Erase(held);
        mine->SetId(aircraft.NextFreeId());
        mine->missionId = Id();
        mine->removed = 0;
        PlaneRecRef* inserted = aircraft.Insert(std::move(mine));
        if (inserted) ClaimPlaneRec(*inserted);
        took = true;
    }
    if (took) ClearNetworkTracking();
}

void MissionRec::ApplyEditedUnitRemovals(MissionRec& noMission)
{
    // Ids are collected first because removing records during the walk would break it. Units
    // without a copy, such as group members, are not decided here; they follow their group's
    // record.
    std::vector<std::uint16_t> leaving;
    for (MissionUnitRec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec))
        if (const MissionUnitRec* copy = editUnits.Find(rec->UnitId()); copy && (editDeleted || copy->task == kListed))
            leaving.push_back(rec->UnitId());
    for (const std::uint16_t id : leaving) {
        std::unique_ptr<MissionUnitRec> rec = RemoveUnit(id);
        if (MissionUnitRec* copy = editUnits.Find(id)) editUnits.Erase(copy);
        if (!rec) continue;
        const bool group = rec->isGroup != 0;
        noMission.AttachUnit(std::move(rec));
        if (group) MoveGroupToMission(id, noMission);
    }
    // Copies left with the mark belong to units that passed through this mission only within the
    // edit. Dropping them leaves the additions with kept copies alone.
    for (MissionUnitRec* copy = editUnits.First(); copy;) {
        MissionUnitRec* next = MissionUnitRecList::Next(copy);
        if (copy->task == kListed) editUnits.Erase(copy);
        copy = next;
    }
}

// Called on the mission that holds the released units, with the receiving mission as argument, the
// reverse of the removals. Every mission's removals must come first, since a unit is found only
// once it has been released to this one.
void MissionRec::ApplyEditedUnitAdditions(MissionRec& mission)
{
    bool added = false;
    for (MissionUnitRec* copy = mission.editUnits.First(); copy; copy = MissionUnitRecList::Next(copy)) {
        const std::uint16_t id = copy->UnitId();
        if (copy->task == kListed) {
            // The removals dropped every such copy; one left means the lists disagree: skip it, keep going.
            ReportNonfatalError(ResourceLoader::Load(kEditMarkedText));
            continue;
        }
        // A unit the mission refuses stays where it is rather than losing its record.
        if (mission.units.Find(id) || !mission.AcceptsUnit(id)) continue;
        // Null means the unit is not held here, so there is nothing to hand over.
        std::unique_ptr<MissionUnitRec> rec = RemoveUnit(id);
        if (!rec) continue;
        const bool group = rec->isGroup != 0;
        if (!mission.AddUnit(std::move(rec))) continue;
        if (group) MoveGroupToMission(id, mission);
        added = true;
    }
    mission.editUnits.RemoveAll();
    if (added) mission.UnitsChanged();
    // A mission deleted in the edit gets no new settings; its copy is only discarded below.
    if (!mission.editDeleted && mission.editSettings) mission.ApplySettings(*mission.editSettings);
    mission.editSettings.reset();
}

// Last aircraft step, run once the references are in their final missions, so that the entries
// take on the owner and loadout settled by the edit.
void MissionRec::FinishEditedAircraft()
{
    editAircraft.RemoveAll();
    MergeDuplicatePlaneRefs(aircraft);
    for (PlaneRecRef* ref = aircraft.First(); ref;) {
        PlaneRecRef* next = PlaneRecRefList::Next(ref);
        if (ref->count == 0) {
            aircraft.Erase(ref);
        } else if (PlaneRec* entry = EntryOf(*ref); entry && !entry->IsLaunching()) {
            // Only entries that are not launching get here; one in the middle of a launch keeps
            // its mission and loadout.
            entry->missionId = Id();
            entry->ChangeLoadout(ref->loadoutId, true, ref->minutesToReady, true);
        }
        ref = next;
    }
}
