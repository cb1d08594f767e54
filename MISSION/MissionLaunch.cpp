// The launch side of a mission: ready aircraft references leave in groups (a reference split when only
// part of it goes), the coverage rule keeps a third of the mission's aircraft up, and members are sent
// home or returned, replaced or not.
#include <algorithm>
#include <memory>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/AircraftLoadouts.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "Math/NavMath.h"

namespace {
using Rec = MissionUnitRec;
// Added to the distance home before a plane counts towards coverage: 200 nautical miles from its
// host, it needs a spare range above 270.
constexpr std::uint32_t kRemainingRangeMargin_nm = 70;

// Null when the host is gone, has no aircraft list or no longer holds the entry, so callers have
// to check the result.
PlaneRec* FindEntryOf(std::uint16_t hostId, std::uint16_t entryId)
{
    Unit* host = FindUnit(hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    return list ? list->Find(entryId) : nullptr;
}

// Marks the reference, schedules the launch event and then copies the entry's status, in that
// order: the copy is meant to pick up the state that scheduling leaves behind.
void OrderLaunch(PlaneRecRef& ref, std::uint32_t groupSize)
{
    ref.launchState = PlaneRecRef::kLaunchOrdered;
    auto* launch = new LaunchAircraftEvent(ref.hostId, ref.entryId);
    launch->groupSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(groupSize, 0xFFFF));
    ScheduleEvent(launch);
    // The entry is now launching (0x2000) without telling its mission: the reference takes the status
    // so that the next coverage count sees these aircraft going up.
    if (const PlaneRec* entry = FindEntryOf(ref.hostId, ref.entryId)) ref.status = entry->status.Get();
}
}  // namespace

// Launches n aircraft of a reference. With count 6 and n = 4, a new idle reference gets 2 and this
// one keeps 4 and is ordered off. If the host, the entry or the split fails, the result is false
// and the reference is unchanged. Callers must pass n above 0.
bool MissionRec::LaunchPlanes(PlaneRecRef& ref, std::uint32_t n, std::uint32_t groupSize)
{
    if (n >= ref.count) {
        OrderLaunch(ref, groupSize);
        return true;
    }
    Unit* host = FindUnit(ref.hostId);
    PlaneRecList* list = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = list ? list->Find(ref.entryId) : nullptr;
    if (!entry) return false;
    // The aircraft that stay behind become an entry and a reference of their own; the loadout is kept
    // and nothing is readied again.
    auto rest = std::make_unique<PlaneRecRef>(ref);
    rest->count = static_cast<std::uint8_t>(ref.count - n);
    rest->loadoutId = entry->loadoutId.Get();
    rest->launchState = PlaneRecRef::kIdle;
    // Done before ref.count is reduced, so a refused split leaves the mission's figures as they
    // were.
    if (!list->SplitPlaneRec(*rest, false, 0xFFFF)) return false;
    AdoptPlaneRef(std::move(rest));
    ref.count = static_cast<std::uint8_t>(n);
    OrderLaunch(ref, groupSize);
    return true;
}

// Works out how many aircraft are wanted, then walks the ready references and launches until less
// than half a group is still needed. Without the coverage flag the need starts as unlimited.
void MissionRec::LaunchForCoverage()
{
    // The hold is set on the first run, so later calls do nothing until it is cleared, as
    // SendUnitHome does when it sends a member back.
    if (flags & kLaunchHold) return;
    flags.SetBits(kLaunchHold);
    std::uint32_t b = static_cast<std::uint32_t>(GetAirGroupSize());
    // The group size is a divisor further down, so 0 has to become 1.
    if (b == 0) b = 1;
    std::uint32_t need = 0xFFFFFFFFu;
    if (flags & kMaintainCoverage) {
        std::uint32_t total = 0, airborne = 0;
        std::int32_t probe = 0;
        // The presence of the parameter switches the range check on; the value read into probe is
        // not used.
        const bool rangeCheck = parameters && parameters->GetInteger("Mission_AirMaintainStationCoverage", probe);
        for (Rec* rec = units.First(); rec; rec = MissionUnitRecList::Next(rec)) {
            auto* plane = dynamic_cast<Plane*>(FindUnit(rec->UnitId()));
            if (!plane || plane->TypeLetter() != 'P') continue;
            ++total;
            // Planes on their way back stay in the total but do not count as airborne, so they
            // open a need for replacements.
            if (rec->task == Rec::kTaskReturnToBase || rec->task == Rec::kTaskReturningUnreplaced) continue;
            Unit* host = rangeCheck ? FindUnit(plane->GetHomeUnitId()) : nullptr;
            if (host) {
                const auto home_nm = static_cast<std::uint32_t>(NavMath::RangeFromTo(plane->location, host->location)) / 4096;
                if (plane->SpareRange() > home_nm + kRemainingRangeMargin_nm) ++airborne;
            } else {
                // With the range check off, or the home unit gone, the plane counts as airborne
                // without further test.
                ++airborne;
            }
        }
        for (PlaneRecRef* ref = aircraft.First(); ref; ref = PlaneRecRefList::Next(ref)) {
            total += ref->count;
            // Aircraft already ordered off count as up. Without this a second run would launch for
            // the same need again.
            if (ref->status & PlaneRec::kLaunchPending) airborne += ref->count;
        }
        // A total of 3 or fewer wants 1 up, and 10 want 3. The group size is then limited to that
        // figure, which is at least 1, before the aircraft already up are subtracted.
        need = total <= 3 ? 1 : total / 3;
        b = std::min(b, need);
        need = airborne < need ? need - airborne : 0;
    }
    // Half a group, rounded up: with b = 4 a remaining need of 1 launches nothing, while a need of
    // 2 does.
    const std::uint32_t c = (b + 1) / 2;
    for (PlaneRecRef* ref = aircraft.First(); ref && need >= c;) {
        // Read before launching, because LaunchPlanes may adopt a new reference into this same
        // list.
        PlaneRecRef* next = PlaneRecRefList::Next(ref);
        if ((ref->status & (PlaneRec::kReadyBits | PlaneRec::kLaunchPending)) != PlaneRec::kReadyBits || need < b / 2) {
            ref = next;
            continue;
        }
        // Without coverage need is unlimited and need + b/2 wraps: f is then 0 and the whole
        // reference goes (unless a group of the same kind is readying on the host).
        const std::uint32_t f = b * (std::min<std::uint32_t>(ref->count, need + b / 2) / b);
        if (f > 0) {
            need = need > f ? need - f : 0;
            LaunchPlanes(*ref, f, b);
        } else {
            // Too few for a full group: the whole reference goes, unless another one on the same
            // host with equal class and loadout is still being readied. In that case it waits. If
            // its own entry cannot be found, that search is skipped.
            std::uint32_t e = ref->count;
            const PlaneRec* mine = FindEntryOf(ref->hostId, ref->entryId);
            for (PlaneRecRef* other = aircraft.First(); mine && other; other = PlaneRecRefList::Next(other)) {
                if (other == ref || other->hostId != ref->hostId || (other->status & PlaneRec::kReadyBits) != PlaneRec::kServiceable)
                    continue;
                const PlaneRec* theirs = FindEntryOf(other->hostId, other->entryId);
                if (theirs && theirs->classId == mine->classId && theirs->loadoutId == mine->loadoutId) {
                    e = 0;
                    break;
                }
            }
            if (e > 0) {
                // Need is unsigned, so it stops at 0; a plain subtraction could wrap to a huge
                // need.
                need = need > e ? need - e : 0;
                LaunchPlanes(*ref, e, b);
            }
        }
        ref = next;
    }
}

// Gives a plane one of the two returning tasks, depending on whether it is to be replaced. A plane
// already returning is left alone, so repeated calls do not change its task.
void MissionRec::ReturnAircraft(std::uint16_t unitId)
{
    Rec* rec = units.Find(unitId);
    auto* plane = dynamic_cast<Plane*>(FindUnit(unitId));
    if (!rec || !plane || rec->task == Rec::kTaskReturnToBase || rec->task == Rec::kTaskReturningUnreplaced) return;
    const Rec* hostRec = units.Find(plane->GetHomeUnitId());
    const Unit* group = rec->groupId != 0 ? FindUnit(rec->groupId) : nullptr;
    // Evaluated left to right: ReplaceReturningAircraft is called only when neither the plane's
    // group nor its host's group has already settled the matter.
    const bool replaced = (group && group->GroupType() != 0 && group->GroupType() != 'A') || (hostRec && hostRec->groupId != 0) ||
                          ReplaceReturningAircraft();
    if (rec->task == Rec::kTaskNone) return;
    rec->SetTask(replaced ? Rec::kTaskReturnToBase : Rec::kTaskReturningUnreplaced, 0, 0);
    rec->CancelPendingOrders();
}

// Returns true on every path, so the result does not tell whether anything was ordered. A missing
// record, a missing second unit or a member already returning leaves the launch hold as it was.
bool MissionRec::SendUnitHome(std::uint16_t unitId, std::uint16_t secondUnitId)
{
    Rec* rec = units.Find(unitId);
    if (!rec || !FindUnit(secondUnitId) || rec->task == Rec::kTaskReturnToBase) return true;
    if (rec->task != Rec::kTaskNone) {
        rec->SetTask(Rec::kTaskReturnToBase, 0, 0);
        rec->CancelPendingOrders();
    }
    // Lets LaunchForCoverage run again, now that this member no longer counts as airborne.
    ClearLaunchHold();
    return true;
}

// Keeps the present loadout if the host has enough for the whole entry: with 4 aircraft, 4
// available keeps it, while 3 lead to a new choice by the mission's target types.
void MissionRec::RearmForMission(PlaneRec& entry, std::uint16_t hostId)
{
    Unit* host = FindUnit(hostId);
    const std::uint16_t old = entry.loadoutId;
    std::uint16_t chosen = old;
    // Cleared first, so the availability check and ChangeLoadout both work on an entry that
    // carries no loadout; the former one is kept in old.
    entry.loadoutId = 0;
    // -1: logistics off, every loadout unlimited.
    const std::int16_t available = CheckLoadoutAvailable(old, entry.classId, host);
    if (available >= 0 && available < entry.count) chosen = SelectBestLoadout(targetTypes, entry.classId, host);
    entry.ChangeLoadout(chosen, true, 0xFFFF, true);
}
