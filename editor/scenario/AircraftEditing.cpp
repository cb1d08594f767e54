/*
 * Lets the user edit the aircraft of a ship, facility or base as a working list of references, and
 * changes the units only when that list is applied. EditUnitAircraft copies the entries of each
 * host into the launch window together with the space by size class. Adding runs through chained
 * dialogs, country then class then number, where each dialog spec carries the unit id and free
 * space to the next callback in its value and bigNumbers slots. ApplyEditedAircraftList then looks
 * the units up again by id, brings their entries in line with the references and removes entries
 * that no reference names.
 */
#include "editor/scenario/AircraftEditing.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "MISSION/PlaneRecRef.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "editor/scenario/AddUnit.h"
#include "editor/scenario/EditorVariants.h"
#include "editor/scenario/UnitMaintenance.h"
#include "common/GameErrors.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/NameEntry.h"
#include "scenario/Side.h"

namespace {
constexpr std::uint32_t kCountLayout = 26;
constexpr std::uint32_t kReadyState = 271, kReadyingState = 32;
constexpr std::uint32_t kCarrierCapable = 0x100000;

/// The host units whose entries the unit's editing shows: a base's members, else the unit.
std::vector<Unit*> Hosts(Unit& unit)
{
    // For a base, ids that no longer resolve to a unit are skipped, so the result can be empty;
    // the base itself is never in it.
    std::vector<Unit*> hosts;
    if (unit.GetUnitType() == 'B') {
        for (std::uint16_t id : unit.GroupMemberIds())
            if (Unit* m = FindUnit(id)) hosts.push_back(m);
    } else {
        hosts.push_back(&unit);
    }
    return hosts;
}

IDListOfFileMgr<AirFacility>* AirFacilitiesOf(Unit& unit);

// Maps the annex size to an index in the small-to-very-large space arrays. A class without a
// listed size lands on 3 and so is limited by the very large space alone.
int SizeIndex(std::uint16_t classId)
{
    switch (PlaneRec::SizeOfClass(classId)) {
        case 2: return 0;
        case 3: return 1;
        case 4: return 2;
        default: return 3;  // very large, or a class without a listed size
    }
}

void OnAircraftCountEntered(DialogSpec& spec)
{
    // The slots must match what OnAircraftClassChosen stored: unit id, class id, and the maximum
    // in value. Units are passed by id and looked up again, since one may be gone by the time the
    // dialog is answered.
    const auto unitId = static_cast<std::uint16_t>(spec.bigNumbers[0]);
    const auto classId = static_cast<std::uint16_t>(spec.bigNumbers[1]);
    const int max = static_cast<int>(spec.value);
    Unit* u = FindUnit(unitId);
    if (!u || !AircraftListOf(*u) || spec.strings.empty()) return;
    long n = 0;
    try {
        std::size_t used = 0;
        // std::stol throws both for text without a number and for one too big for a long; either
        // way the catch leaves the list as it was.
        n = std::stol(spec.strings[0].text, &used);
    } catch (...) {
        return;  // no number typed: nothing added
    }
    if (n <= 0) return;
    // Too large a number is cut to the maximum rather than refused: 40 typed with a maximum of 12
    // adds 12. With a maximum of 0 the count becomes 0, which AddAircraftToEditWindow turns away.
    AddAircraftToEditWindow(unitId, classId, static_cast<int>(std::min<long>(n, max)));
}

void OnAircraftClassChosen(DialogSpec& spec)
{
    const auto unitId = static_cast<std::uint16_t>(spec.value);
    const dialog_list_member* chosen = nullptr;
    for (const dialog_list_member& m : spec.lists[0])
        if (m.Selected()) {
            chosen = &m;
            break;
        }
    const AnnexPlane* cls = chosen && PlaneAnnex ? PlaneAnnex->Find(static_cast<std::uint16_t>(chosen->id)) : nullptr;
    if (!FindUnit(unitId) || !cls) return;
    // Same order as AskAircraftClass stored them: small, medium, large, very large.
    const std::array<int, 4> free{static_cast<int>(spec.bigNumbers[0]), static_cast<int>(spec.bigNumbers[1]),
                                  static_cast<int>(spec.bigNumbers[2]), static_cast<int>(spec.bigNumbers[3])};
    const int max = MaxAircraftThatFit(cls->id, free);
    auto count = NewDialogSpec(kCountLayout, OnAircraftCountEntered);
    count->value = static_cast<std::uint32_t>(max);
    AddStringItem(*count, 8, std::to_string(max));
    AddBigNumberItem(*count, unitId);
    AddBigNumberItem(*count, cls->id);
    ShowDialog(" Number of " + cls->name + " to add.", kCountLayout, std::move(count), true);
}

void OnAircraftCountryChosen(DialogSpec& spec)
{
    // With nothing selected the country stays 0, which lists the classes of any country.
    std::uint16_t country = 0;
    for (const dialog_list_member& m : spec.lists[0])
        if (m.Selected()) country = static_cast<std::uint16_t>(m.id);
    AskAircraftClass(country, static_cast<std::uint16_t>(spec.bigNumbers[0]),
                     {static_cast<int>(spec.bigNumbers[1]), static_cast<int>(spec.bigNumbers[2]),
                      static_cast<int>(spec.bigNumbers[3]), static_cast<int>(spec.bigNumbers[4])});
}

void OnMinutesToReadyEntered(UIW_WINDOW& owner, const std::string& typed)
{
    // Only the editing window, and only while it edits a unit.
    auto* w = dynamic_cast<LaunchACWindow*>(&owner);
    if (!w || w->Mode() != LaunchACWindow::kEditUnit) return;
    try {
        SetAircraftReadyMinutes(std::stol(typed), *w);
    } catch (...) {
        // Text that is no number gets the same message as a number out of range, which
        // SetAircraftReadyMinutes reports itself.
        ReportNonfatalError("Minutes to Ready must be a number from -1 to 65535");
    }
}

/// The removal of one entry of a host: its launches, its mission reference, the entry.
void RemoveEntry(Unit& host, PlaneRecList& list, PlaneRec& entry)
{
    // Both ids are copied up front, as launches and mission references are matched by the pair; an
    // entry id alone is only looked up within one host's list.
    const std::uint16_t hostId = host.GetId(), entryId = entry.GetId();
    // The launches are gathered before any is deleted, because the search continues from the
    // previous event and would otherwise step from freed memory.
    std::vector<GameEvent*> launches;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::LaunchAircraft), nullptr, hostId); e;
         e = FindNextUnitEvent(Code(EventType::LaunchAircraft), e, hostId))
        if (static_cast<LaunchAircraftEvent*>(e)->entryId == entryId) launches.push_back(e);
    for (GameEvent* e : launches) {
        CancelEvent(e);
        delete e;
    }
    if (Side* side = FindSide(host.sideId))
        for (MissionRec* m = side->operations.Missions().First(); m; m = MissionRecList::Next(m))
            m->RemovePlaneRef(hostId, entryId);
    list.Erase(&entry);
}
}  // namespace

namespace {
IDListOfFileMgr<AirFacility>* AirFacilitiesOf(Unit& unit)
{
    // Ships and facilities hold air facilities; both keep them under the same member name.
    if (auto* s = dynamic_cast<Ship*>(&unit)) return &s->airFacilities;
    if (auto* f = dynamic_cast<Facility*>(&unit)) return &f->airFacilities;
    return nullptr;
}
}  // namespace

std::array<int, 4> AircraftSpaceOf(Unit& unit)
{
    // Each facility's capacity is divided by the size of one aircraft (2, 3, 4 or 8) and rounded
    // down before summing, so remainders are not pooled: two medium facilities of capacity 5 give
    // 1 + 1 = 2, not 10 / 3 = 3.
    std::array<int, 4> space{};
    for (Unit* host : Hosts(unit)) {
        IDListOfFileMgr<AirFacility>* list = AirFacilitiesOf(*host);
        if (!list) continue;
        for (AirFacility* a = list->First(); a; a = IDListOfFileMgr<AirFacility>::Next(a)) {
            const int cap = a->capacity[0];
            switch (a->sizeClass) {
                case 1: case 16: space[0] += cap / 2; break;
                case 2: case 32: space[1] += cap / 3; break;
                case 4: case 64: space[2] += cap / 4; break;
                case 128: space[3] += cap / 8; break;
                default: break;
            }
        }
    }
    return space;
}

void EditUnitAircraft(std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    const int t = u ? u->GetUnitType() : 0;
    if (t != 'S' && t != 'B' && t != 'F') {
        ReportNonfatalError("Only Ships, Bases, and Facilities may have aircraft!");
        return;
    }
    // References get ids of their own, because entries from several member units of a base share
    // this one list; hostId and entryId lead back to the real entry.
    auto list = std::make_unique<PlaneRecRefList>();
    for (Unit* host : Hosts(*u))
        if (PlaneRecList* entries = AircraftListOf(*host))
            for (PlaneRec* p = entries->First(); p; p = PlaneRecList::Next(p))
                list->Insert(std::make_unique<PlaneRecRef>(list->NextFreeId(), *p));
    const std::array<int, 4> space = AircraftSpaceOf(*u);
    if (std::all_of(space.begin(), space.end(), [](int v) { return v == 0; })) {
        ReportNonfatalError("This unit is incapable of supporting aircraft!");
        return;
    }
    OpenLaunchWindow(std::move(list), LaunchACWindow::kEditUnit);
    // The window is looked up again and its mode checked, so that the unit and its space go only
    // to a window in the editing form.
    if (LaunchACWindow* w = FindLaunchWindow(); w && w->Mode() == LaunchACWindow::kEditUnit) w->SetEditUnit(unitId, space);
}

void AskAircraftCountry(std::uint16_t unitId, const std::array<int, 4>& free)
{
    if (!Game().classRestrictionByCountry) {
        AskAircraftClass(0, unitId, free);
        return;
    }
    auto spec = NewDialogSpec(0, OnAircraftCountryChosen);
    AddListDialData(*spec, BuildCountryList());
    AddBigNumberItem(*spec, unitId);
    // Negative space is raised to 0 before it is stored as an unsigned number.
    for (int v : free) AddBigNumberItem(*spec, static_cast<std::uint32_t>(std::max(v, 0)));
    OpenSelectList(std::move(spec), "Select Country");
}

void AskAircraftClass(std::uint16_t country, std::uint16_t unitId, const std::array<int, 4>& free)
{
    Unit* u = FindUnit(unitId);
    if (!u) return;
    // Only the low byte is the runway level compared below; 0 ends the chain without a dialog.
    const int level = u->GetAircraftCapacity(1, 1) & 0xFF;
    if (level == 0) return;
    const int s = free[0], m = free[1], l = free[2], vl = free[3];
    // Larger space can take smaller aircraft, so it is converted downwards: very large counts as
    // two large, large as 4/3 medium, medium as 3/2 small. With only one very large place, lv = 2,
    // mfree = 8 / 3 = 2 and sfree = 3, so all four sizes are offered. These totals only decide
    // whether a class is listed; MaxAircraftThatFit works out the number.
    const int lv = l + 2 * vl, mfree = m + (4 * lv) / 3, sfree = s + (3 * mfree) / 2;
    const bool ship = u->GetUnitType() == 'S';
    DialogList kept;
    for (dialog_list_member& e : BuildPlaneClassList(country, 0)) {
        const AnnexPlane* cls = PlaneAnnex ? PlaneAnnex->Find(static_cast<std::uint16_t>(e.id)) : nullptr;
        if (!cls || (ship && !(cls->planeFlags & kCarrierCapable)) || RunwayRequirement(cls->planeFlags) > level) continue;
        const std::uint8_t space = PlaneRec::SizeOfClass(cls->id);
        const bool room = space == 2 ? sfree > 0 : space == 3 ? mfree > 0 : space == 4 ? lv > 0 : space == 8 && vl > 0;
        if (!room) continue;
        // The first class kept is preselected, whatever state the full list gave it.
        e.state = kept.empty() ? 1 : 0;
        kept.push_back(std::move(e));
    }
    if (kept.empty()) return;
    auto spec = NewDialogSpec(0, OnAircraftClassChosen);
    spec->value = unitId;
    AddListDialData(*spec, std::move(kept));
    for (int v : free) AddBigNumberItem(*spec, static_cast<std::uint32_t>(std::max(v, 0)));
    OpenSelectList(std::move(spec), "Select Plane Type");
}

// Adds up the places of the class's own size and the larger ones, each term rounded down by
// itself. With free space 1, 2, 1, 1 that makes 1 + 3 + 6 = 10 small, 2 + 2 + 1 = 5 medium, 3
// large or 1 very large.
int MaxAircraftThatFit(std::uint16_t classId, const std::array<int, 4>& free)
{
    const int s = free[0], m = free[1], l = free[2], vl = free[3];
    int n = 0;
    switch (SizeIndex(classId)) {
        case 0: n = s + (3 * m) / 2 + 2 * (l + 2 * vl); break;
        case 1: n = m + (8 * vl) / 3 + (4 * l) / 3; break;
        case 2: n = l + 2 * vl; break;
        default: n = vl; break;
    }
    return std::clamp(n, 0, 255);
}

void AddAircraftToEditWindow(std::uint16_t unitId, std::uint16_t classId, int count)
{
    LaunchACWindow* w = FindLaunchWindow();
    if (!w || w->Mode() != LaunchACWindow::kEditUnit || count <= 0) return;
    // No entry id is set here: the real entry is made by ApplyEditedAircraftList, when the
    // reference's id finds none in the host's list.
    auto ref = std::make_unique<PlaneRecRef>(w->List().NextFreeId());
    ref->hostId = unitId;
    ref->classId = classId;
    ref->count = static_cast<std::uint8_t>(std::min(count, 255));
    ref->status = kReadyState;
    ref->missionId = 1;
    w->AddEditedReference(std::move(ref));
}

bool SetAircraftReadyMinutes(long minutes, LaunchACWindow& window)
{
    PlaneRecRef* ref = window.Selected();
    if (!ref) return false;
    if (minutes < -1 || minutes > 65535) {
        ReportNonfatalError("Minutes to Ready must be a number from -1 to 65535");
        return false;
    }
    if (minutes == -1) {
        ref->minutesToReady = 0;
        ref->status = kReadyState;
    } else {
        ref->minutesToReady = static_cast<std::uint16_t>(minutes);
        // Typing 0 ends the same way as -1, in the ready state with no minutes left.
        ref->status = minutes != 0 ? kReadyingState : kReadyState;
    }
    window.Select(ref->GetId());  // its line is shown again
    return true;
}

void OpenMinutesToReadyDialog(LaunchACWindow& window) { OpenNameOrNumberDialog(&window, 8); }

void ApplyEditedAircraftList(PlaneRecRefList& list, std::uint16_t unitId)
{
    Unit* u = FindUnit(unitId);
    if (!u) return;
    const std::vector<Unit*> hosts = Hosts(*u);
    if (u->GetUnitType() == 'B') {
        for (Unit* h : hosts) RemoveUnitEvents(Code(EventType::ReadyAircraft), h->GetId());
        RemoveUnitEvents(Code(EventType::ReadyAircraft), unitId);
    }
    for (PlaneRecRef* ref = list.First(); ref; ref = PlaneRecRefList::Next(ref)) {
        Unit* host = FindUnit(ref->hostId);
        PlaneRecList* entries = host ? AircraftListOf(*host) : nullptr;
        if (!entries) continue;
        PlaneRec* entry = entries->Find(ref->entryId);
        if (!entry) {
            entry = entries->AddAircraft(ref->hostId, ref->classId, ref->count, ref->loadoutId, 0);
            if (!entry) continue;
            // The new id is written back so that the removal pass below recognises the entry as
            // edited and keeps it.
            ref->entryId = entry->GetId();
        }
        if (entry->count == ref->count) {
            if (entry->loadoutId != ref->loadoutId) entry->ChangeLoadout(ref->loadoutId, true, 0, Game().aircraftLogistics);
        } else {
            if (!entries->SplitPlaneRec(*ref, true, 0)) continue;
            // Looked up again through the reference, since after a split the entry it names need
            // not be the one found before.
            entry = entries->Find(ref->entryId);
            if (!entry) continue;
        }
        // Mission 0 in a reference means no change, not removal from the current mission.
        if (entry->missionId != ref->missionId && ref->missionId != 0) entry->SetMission(ref->missionId, true);
    }
    // An entry stays if a reference names its host and id. When the edited unit is itself the host
    // the class must match too; for a base's members it is not compared.
    auto edited = [&list](std::uint16_t host, const PlaneRec& e, bool sameClass) {
        for (PlaneRecRef* r = list.First(); r; r = PlaneRecRefList::Next(r))
            if (r->hostId == host && r->entryId == e.GetId() && (!sameClass || r->classId == e.classId)) return true;
        return false;
    };
    for (Unit* host : hosts) {
        PlaneRecList* entries = AircraftListOf(*host);
        if (!entries) continue;
        // Collected first, because erasing during the walk would take away the entry that Next
        // steps from.
        std::vector<PlaneRec*> gone;
        for (PlaneRec* p = entries->First(); p; p = PlaneRecList::Next(p))
            if (!edited(host->GetId(), *p, host == u)) gone.push_back(p);
        for (PlaneRec* p : gone) RemoveEntry(*host, *entries, *p);
    }
    // Done last, when the aircraft are final. A unit that is no group itself leads to the group it
    // belongs to; if there is none, the cast gives null and nothing is recomputed.
    Unit* groupUnit = u->GroupType() != 0 ? u : FindUnit(u->groupId);
    if (auto* g = dynamic_cast<Group*>(groupUnit)) g->RecomputeSettingSpeeds();
}

void UseEditorAircraftEditing()
{
    SetEditAircraftHooks({ApplyEditedAircraftList, AskAircraftCountry, AttackValuesLine, OpenMinutesToReadyDialog});
    SetMinutesToReadyEntry(OnMinutesToReadyEntered);
}
