// The aircraft references of a mission: each follows one aircraft entry of a host through the
// entry's status, loadout, split and merge reports, and moves between missions with the entry.
#include <algorithm>
#include <fstream>
#include <memory>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/OperationsManager.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "common/ResourceLoader.h"

namespace {
// Null when the host is gone, has no aircraft list or does not hold the entry.
PlaneRec* FindEntry(std::uint16_t hostId, std::uint16_t entryId)
{
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    return list ? list->Find(entryId) : nullptr;
}
}  // namespace

// The reference copies the entry's count, status and loadout, so it goes stale until one of the
// report methods below updates it. Without a member unit the work ends at the insertion; with one,
// the unit must belong to this mission or the reference is taken out again.
PlaneRecRef* MissionRec::AddPlaneRef(std::uint16_t hostId, std::uint16_t entryId, std::uint16_t memberUnitId)
{
    PlaneRec* entry = FindEntry(hostId, entryId);
    if (!entry) return nullptr;
    auto made = std::make_unique<PlaneRecRef>(aircraft.NextFreeId());
    made->hostId.SetRaw(hostId);
    made->entryId.SetRaw(entryId);
    made->count.SetRaw(entry->count);
    made->status.SetRaw(entry->status);
    made->loadoutId.SetRaw(entry->loadoutId);
    made->missionId.SetRaw(Id());
    made->classId = entry->classId;
    PlaneRecRef* ref = aircraft.Insert(std::move(made));
    if (!ref || memberUnitId == 0) return ref;
    OnPlaneRefAdded(*ref);
    ref->launchState = PlaneRecRef::kIdle;
    // An ended mission keeps the reference but neither checks the member nor launches a
    // replacement.
    if (flags & kEnded) return ref;
    if (!units.Find(memberUnitId)) {
        if (!DebugLogName().empty()) {
            std::string block = "*******\nMission:     " + Name() + "\n";
            if (description && !description->empty()) block += "Description: " + *description + "\n";
            block += ResourceLoader::Load(0x7B0103) + "\nDeleting PlaneRecRef, and compressing plane reference list\n*******";
            std::ofstream(DebugLogName(), std::ios::app) << block << "\n";
        }
        // The new reference may be deleted or merged away here, so the caller gets null rather
        // than a pointer to it.
        if (RemovePlaneRef(hostId, entryId)) MergeDuplicatePlaneRefs(aircraft);
        return nullptr;
    }
    // A member returning unreplaced is replaced by one aircraft of the new reference.
    if (units.Find(memberUnitId)->task == MissionUnitRec::kTaskReturningUnreplaced) LaunchPlanes(*ref, 1, 1);
    return ref;
}

// Copies the entry's present state into the reference. An entry that can't be found leaves the
// reference as it was, while an empty one erases it.
void MissionRec::RefreshPlaneRef(std::uint16_t hostId, std::uint16_t entryId)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, entryId);
    PlaneRec* entry = FindEntry(hostId, entryId);
    if (!ref || !entry) return;
    if (entry->count == 0) {
        aircraft.Erase(ref);
        return;
    }
    ref->count = entry->count.Get();
    ref->status = entry->status.Get();
    ref->loadoutId = entry->loadoutId.Get();
}

PlaneRecRef* MissionRec::AdoptPlaneRef(std::unique_ptr<PlaneRecRef> ref)
{
    if (!ref) return nullptr;
    if (ref->InList()) return nullptr;
    // The old id was given out by another list and could clash here, so the reference gets a fresh
    // one.
    ref->SetId(aircraft.NextFreeId());
    ref->missionId = Id();
    PlaneRecRef* in = aircraft.Insert(std::move(ref));
    // The entry's own mission id has to follow, or the entry and its reference would name
    // different missions.
    if (in)
        if (PlaneRec* entry = FindEntry(in->hostId, in->entryId)) entry->missionId = Id();
    return in;
}

// Hands the reference to the caller, who then owns it, and cancels the entry's queued launches.
// Entries tied to a station keep theirs.
std::unique_ptr<PlaneRecRef> MissionRec::DetachPlaneRef(std::uint16_t hostId, std::uint16_t entryId)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, entryId);
    if (!ref) return nullptr;
    aircraft.Remove(ref);
    // Remove only unlinks the reference, so ownership is taken up at once.
    std::unique_ptr<PlaneRecRef> out(ref);
    out->launchState = PlaneRecRef::kIdle;
    PlaneRec* entry = FindEntry(hostId, entryId);
    if (entry && !entry->Station()) {
        const auto type = Code(EventType::LaunchAircraft);
        for (GameEvent* e = FindNextUnitEvent(type, nullptr, hostId); e;) {
            // Fetched first, since cancelling deletes the current event. The search matches by
            // host alone, hence the entry test on the next line.
            GameEvent* next = FindNextUnitEvent(type, e, hostId);
            if (static_cast<LaunchAircraftEvent*>(e)->entryId == entryId) CancelAircraftLaunch(static_cast<LaunchAircraftEvent*>(e));
            e = next;
        }
    }
    return out;
}

// Deletes the reference outright and, unlike DetachPlaneRef, leaves queued launches alone.
bool MissionRec::RemovePlaneRef(std::uint16_t hostId, std::uint16_t entryId)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, entryId);
    if (!ref) return false;
    aircraft.Erase(ref);
    return true;
}

// Entry comes before host here, the reverse of FindPlaneRef. Both are 16-bit ids, so the compiler
// won't notice a swap.
void MissionRec::SetPlaneRefStatus(std::uint16_t entryId, std::uint16_t hostId, std::uint32_t status)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, entryId);
    if (!ref) return;
    // All the ready bits must be set to lift the hold; some of them are not enough.
    if ((status & PlaneRec::kReadyBits) == PlaneRec::kReadyBits) ClearLaunchHold();
    ref->status = status;
}

void MissionRec::SetPlaneRefLoadout(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t loadout)
{
    if (PlaneRecRef* ref = FindPlaneRef(hostId, entryId)) ref->loadoutId = loadout;
}

// The count stops at 0. A reference that reaches 0 is kept for now, because GiveLaunchTask still
// reads the launch task from it and erases it afterwards.
void MissionRec::PlaneLaunched(std::uint16_t entryId, std::uint16_t hostId)
{
    if (PlaneRecRef* ref = FindPlaneRef(hostId, entryId); ref && ref->count != 0) ref->count.Subtract(1);
}

void MissionRec::GiveLaunchTask(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t unitId)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, entryId);
    if (!ref) return;
    MissionUnitRec* rec = units.Find(unitId);
    // The only listed unit passed over is one without a task whose reference does carry a launch
    // task.
    if (rec && (rec->task != MissionUnitRec::kTaskNone || ref->launchTask == MissionUnitRec::kTaskNone)) {
        rec->ChangeTask(ref->launchTask, ref->launchData, ref->launchTarget);
        // The change dropped the step its joining queued: it flies its launch task from now.
        StepLater(unitId, 0);
    }
    if (ref->count == 0) aircraft.Erase(ref);
}

// With 4 aircraft and 1 moved, a second reference of 1 is made and the old one drops to 3. With 2
// and 2 moved, the same reference just points to the new entry.
void MissionRec::PlaneEntrySplit(std::uint16_t hostId, std::uint16_t oldEntry, std::uint16_t newEntry, std::uint8_t moved)
{
    PlaneRecRef* ref = FindPlaneRef(hostId, oldEntry);
    if (!ref) return;
    if (ref->count <= moved) {
        ref->entryId = newEntry;
        return;
    }
    auto split = std::make_unique<PlaneRecRef>(aircraft.NextFreeId());
    split->hostId.SetRaw(hostId);
    split->entryId.SetRaw(newEntry);
    split->count.SetRaw(moved);
    split->status.SetRaw(ref->status);
    split->loadoutId.SetRaw(ref->loadoutId);
    split->missionId.SetRaw(Id());
    split->classId = ref->classId;
    // The old count falls only if the insertion worked, so no aircraft vanish from the total.
    if (aircraft.Insert(std::move(split))) ref->count = static_cast<std::uint8_t>(ref->count - moved);
}

void MissionRec::PlaneEntriesMerged(std::uint16_t hostId, std::uint16_t keptEntry, std::uint16_t mergedEntry)
{
    PlaneRecRef* kept = FindPlaneRef(hostId, keptEntry);
    PlaneRecRef* merged = FindPlaneRef(hostId, mergedEntry);
    if (!merged) return;
    if (kept) {
        // Counts are 8-bit; the host never merges past 255.
        kept->count = static_cast<std::uint8_t>(std::min<std::uint32_t>(std::uint32_t{kept->count} + merged->count, 255));
        if ((kept->status & PlaneRec::kReadyBits) == PlaneRec::kReadyBits) ClearLaunchHold();
    }
    // Erased even if the kept entry has no reference in this mission. It must come last, as the
    // merged count is read above.
    aircraft.Erase(merged);
}

// Folds later references into the first with the same host, entry and loadout, as long as the sum
// fits 255. Three of 100 become 200 and 100, since 300 would not fit.
void MissionRec::MergeDuplicatePlaneRefs(PlaneRecRefList& list)
{
    for (PlaneRecRef* first = list.First(); first; first = PlaneRecRefList::Next(first)) {
        if (first->removed) continue;
        for (PlaneRecRef* later = PlaneRecRefList::Next(first); later;) {
            PlaneRecRef* next = PlaneRecRefList::Next(later);
            if (!later->removed && later->hostId == first->hostId && later->entryId == first->entryId &&
                later->loadoutId == first->loadoutId && std::uint32_t{first->count} + later->count <= 255) {
                first->count = static_cast<std::uint8_t>(first->count + later->count);
                list.Erase(later);
            }
            later = next;
        }
    }
}

std::uint32_t MissionRec::CountAircraft()
{
    std::uint32_t n = 0;
    // While missions are edited, a non-empty edit list replaces the live one, and references
    // marked removed don't count.
    if (side && side->operations.EditingMissions() && editAircraft.Count() != 0) {
        for (PlaneRecRef* ref = editAircraft.First(); ref; ref = PlaneRecRefList::Next(ref))
            if (!ref->removed) n += ref->count;
        return n;
    }
    for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) n += ref->count;
    return n;
}

// Parts the reference's aircraft from their entry into one that belongs to this mission, and
// points the reference to it. On failure it returns null and leaves the reference unchanged.
PlaneRec* MissionRec::ClaimPlaneRec(PlaneRecRef& ref)
{
    Unit* host = FindUnit(ref.hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = list ? list->Find(ref.entryId) : nullptr;
    if (!entry) return nullptr;
    // Loadout kept, no readying and no announcement: only the aircraft are parted.
    PlaneRecRef request(ref);
    request.loadoutId = entry->loadoutId.Get();
    if (!list->SplitPlaneRec(request, false, 0xFFFF)) return nullptr;
    // The split is asked for through a copy, and the id of the resulting entry is read back from
    // that copy.
    PlaneRec* own = list->Find(request.entryId);
    if (own) {
        own->missionId = Id();
        ref.entryId = own->GetId();
    }
    return own;
}

// ---- the side's moves of references ---------------------------------------------------------------

void OperationsManager::MovePlaneRecRef(std::uint16_t entryId, std::uint16_t hostId, std::uint16_t fromMissionId,
                                        std::uint16_t toMissionId)
{
    // Going on would detach the reference and so cancel the entry's launches for a move that
    // changes nothing.
    if (fromMissionId == toMissionId) return;
    MissionRec* to = FindMission(toMissionId);
    if (!to) to = FindMission(1);
    if (!to) return;
    MissionRec* from = FindMission(fromMissionId);
    if (std::unique_ptr<PlaneRecRef> ref = from && from->FindPlaneRef(hostId, entryId) ? from->DetachPlaneRef(hostId, entryId) : nullptr) {
        to->AdoptPlaneRef(std::move(ref));
        return;
    }
    PlaneRec* entry = FindEntry(hostId, entryId);
    if (!entry) return;
    MissionRec* none = FindMission(1);
    // The id 0 is temporary: AdoptPlaneRef assigns the real one.
    if (none) none->AdoptPlaneRef(std::make_unique<PlaneRecRef>(0, *entry));
}

bool OperationsManager::AddPlaneRecID(PlaneRec& entry, std::uint16_t fromUnitId)
{
    MissionRec* m = FindMission(entry.missionId);
    if (!m) return false;
    // The result is not looked at: true means that the mission exists, not that the reference was
    // kept.
    m->AddPlaneRef(entry.hostId, entry.GetId(), fromUnitId);
    return true;
}
