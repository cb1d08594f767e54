/*
 * Passes what happens to units on to the sides' victory bookkeeping and calls off launches that
 * have not yet flown. Damage, destruction and the periodic check enter through
 * CheckVictoryConditions, which walks the world's sides and may then ask the player about going
 * on; bulk losses, friendly fire and attacks on neutrals reach the managers through their own
 * calls. The world is taken from the current session at each call and not kept. The counters and
 * the asked-question flag are process-wide, so they outlive a session. The launch half edits the
 * event queue, the host's aircraft entries and the mission references together, so that they
 * agree.
 */
#include "scenario/VictoryHooks.h"

#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionRec.h"
#include "gameui/Game2UI.h"
#include "scenario/ReferencePoint.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "common/GameErrors.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"

namespace {
unsigned g_checks = 0;
unsigned g_registrations = 0;
// Stays set until ResetAllUnitsLostQuestion; loading another world does not clear it.
bool g_askedAllUnitsLost = false;

Arena* World()
{
    Session* s = CurrentSession();
    return s ? s->arena.get() : nullptr;
}

void AnswerThunk(std::int32_t userValue, bool continuePlaying)
{
    VictoryAnswer(static_cast<std::uint32_t>(userValue), continuePlaying);
}
}  // namespace

void CheckVictoryConditions(Unit& unit) { CheckVictoryConditions(&unit); }

void CheckVictoryConditions(Unit* unit)
{
    ++g_checks;
    Arena* world = World();
    if (!world) {
        ReportNonfatalError("unit2gam::CheckVictoryConditions : sideMan is NULL");
        return;
    }
    // A client gets its condition states through change records, so unit events end here. The
    // periodic call still goes on, because the manager needs it to time how long victory has held.
    if (victory::GetBuild() == victory::Build::Client && unit) return;
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) s->victory.Check(unit);
    // Comes after the loop so that all sides have judged the event first. On a client this is
    // reached by the periodic call only.
    if (victory::GetBuild() != victory::Build::Server) AskContinueAfterAllUnitsLost();
}

void RegisterUnitForVictory(Unit& unit)
{
    ++g_registrations;
    Arena* world = World();
    if (!world) return;
    // A tree may refer to units of another side, so the unit's own side does not limit the walk.
    // Sides without conditions are passed over.
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s))
        if (VictoryCondition* root = s->victory.Root()) root->RefreshNames(unit.GetId());
}

unsigned VictoryChecks() { return g_checks; }
unsigned VictoryRegistrations() { return g_registrations; }

VictoryRecorderCounts& VictoryRecorders()
{
    // One set for the whole program, handed out by reference, so a caller can reset the tallies as
    // well as read them.
    static VictoryRecorderCounts counts;
    return counts;
}

void CheckVictoryConditions2(std::uint16_t classId, std::uint16_t lostSide, char letter, std::uint32_t count)
{
    if (count == 0) return;
    ++VictoryRecorders().reports;
    if (letter == 'W') VictoryRecorders().weaponsSpent += count;
    Arena* world = World();
    if (!world) {
        ReportNonfatalError("unit2gam::CheckVictoryConditions2 : sideMan is NULL");
        return;
    }
    // Each tree hears of the loss with both its owner and the losing side, since the same loss may
    // advance one side's damage condition and break another's protection. Only the losing side's
    // own list grows: with sides 1, 2 and 3 and lostSide 2, up to three trees are told but AddLoss
    // runs once.
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) {
        if (VictoryCondition* root = s->victory.Root()) root->ReportLoss(classId, letter, count, s->GetId(), lostSide);
        if (lostSide == s->GetId()) s->victory.AddLoss(classId, letter, count);
    }
}

void RecordFriendlyFire(std::uint16_t sideId, std::uint16_t targetId, std::uint16_t firerId)
{
    // Counted before the world and side are looked up, so the tally includes calls that record
    // nothing.
    ++VictoryRecorders().friendlyFire;
    Arena* world = World();
    Side* side = world ? world->Sides().Find(sideId) : nullptr;
    if (!side) return;
    Unit* victim = world->Units().Find(targetId);
    // A victim not found in the world is passed as null with side 0; the manager then reports an
    // error and adds no entry.
    side->victory.RecordFriendlyFire(victim, firerId, victim ? victim->sideId.Get() : 0);
}

void RecordNeutralAttack(std::uint16_t sideId, std::uint16_t targetId, std::uint16_t firerId, std::uint16_t weaponClassId,
                         std::uint8_t flag)
{
    ++VictoryRecorders().neutralAttacks;
    Arena* world = World();
    Side* side = world ? world->Sides().Find(sideId) : nullptr;
    if (!side) return;
    Unit* victim = world->Units().Find(targetId);
    // Unlike friendly fire, an unknown firer (0) still leads to an entry; a missing victim does
    // not.
    side->victory.RecordViolation(victim, victim ? victim->sideId.Get() : 0, flag, weaponClassId, firerId);
}

VictoryManager* GetVictoryManager(std::uint16_t sideId)
{
    Arena* world = World();
    if (!world) {
        ReportNonfatalError("unit2gam::GetVictoryManager : sideMan is NULL");
        return nullptr;
    }
    Side* side = world->Sides().Find(sideId);
    if (!side) {
        ReportNonfatalError("unit2gam::GetVictoryManager : side is NULL");
        return nullptr;
    }
    return &side->victory;
}

void AskContinueAfterAllUnitsLost()
{
    if (g_askedAllUnitsLost || Program().autoRunMode || GetSessionSettings().autoRun) return;
    Arena* world = World();
    if (!world) return;
    if (world->Networks().Find(world->CurrentNetworkId())) return;
    const std::uint16_t current = world->Sides().CurrentSide();
    if (current == 0) return;
    // A single unit of the current side that is not marked removed is enough to drop the question.
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->sideId == current && !u->IsRemoved()) return;
    // Set before asking, so checks that run while the question is open do not put it again. The 0
    // sent along is not a side id; VictoryAnswer uses it to tell this question from a side's
    // victory.
    g_askedAllUnitsLost = true;
    AskStaffQuestion("All of your units have been destroyed.  Would you like to continue playing?\n", 0, &AnswerThunk);
}

void ResetAllUnitsLostQuestion() { g_askedAllUnitsLost = false; }

// ---- unit facts for the game code ----

std::uint8_t GetSignatureClass(std::uint16_t unitId)
{
    constexpr std::int32_t kBeam = 22118400;  // 90 degrees
    Unit* u = FindUnit(unitId);
    if (!u) return 0;
    const std::int16_t s = u->GetRadarSignature(kBeam, 0);
    // The tests run from the top, so each class begins at its lower bound: 200 misses 285 and 236,
    // passes 151 and gives 4; -30 still gives 2 and -31 gives 1.
    return s >= 285 ? 16 : s >= 236 ? 8 : s >= 151 ? 4 : s >= -30 ? 2 : 1;
}

GameDateTime GameTimeToDateStamp(std::uint32_t gameTime)
{
    GameDateTime stamp;
    if (Arena* world = World()) stamp.Set(world->GetStartDate());
    stamp.AddSeconds(gameTime);
    return stamp;
}

ReferencePoint* GetSelectedReferencePoint()
{
    Arena* world = World();
    Side* side = world ? world->Sides().Find(world->Sides().CurrentSide()) : nullptr;
    return side ? side->referencePoints.Find(SelectedRefPointId()) : nullptr;
}

// ---- launches called off ----

namespace {
/// Takes out and deletes the queued events `take` picks.
template <class Take>
void RemoveQueued(Arena& world, std::uint8_t type, Take take)
{
    // The successor is found while e is still queued, because the search continues from e and e
    // may be deleted below. `take` sees an event once, so it may count what it picks.
    for (GameEvent* e = world.Events().FindNext(nullptr, type); e;) {
        GameEvent* next = world.Events().FindNext(e, type);
        if (take(*e)) {
            world.Events().Remove(e, true);
            delete e;
        }
        e = next;
    }
}

void RefreshMissionRef(Unit& host, PlaneRec& entry)
{
    Side* side = FindSide(host.sideId);
    if (MissionRec* m = side ? side->operations.FindMission(entry.missionId) : nullptr)
        m->RefreshPlaneRef(host.GetId(), entry.GetId());
}
}  // namespace

void CancelAircraftLaunch(std::uint16_t hostId, std::uint16_t entryId)
{
    Arena* world = World();
    Unit* host = FindUnit(hostId);
    PlaneRecList* aircraft = host ? AircraftListOf(*host) : nullptr;
    PlaneRec* entry = aircraft ? aircraft->Find(entryId) : nullptr;
    if (!world || !entry) return;
    entry->SetStation(nullptr);
    // The cast relies on RemoveQueued offering only events of the launch type. Host and entry must
    // both match, since an entry is looked up within its host's list.
    RemoveQueued(*world, Code(EventType::LaunchAircraft), [hostId, entryId](GameEvent& e) {
        auto& launch = static_cast<LaunchAircraftEvent&>(e);
        return launch.hostId == hostId && launch.entryId == entryId;
    });
}

void AbortPendingLaunches(std::uint16_t unitId)
{
    Arena* world = World();
    Unit* unit = FindUnit(unitId);
    if (!world || !unit) return;
    if (unit->GroupType() != 0) {
        // Members go through the same function, so a group inside a group is unfolded too; the
        // group's own air stations go last.
        for (std::uint16_t member : unit->GroupMemberIds()) AbortPendingLaunches(member);
        if (auto* group = dynamic_cast<Group*>(unit)) group->airStations.RemoveAll();
        return;
    }
    PlaneRecList* aircraft = AircraftListOf(*unit);
    if (!aircraft) return;
    auto* group = unit->groupId ? dynamic_cast<Group*>(FindUnit(unit->groupId)) : nullptr;
    for (PlaneRec* entry = aircraft->First(); entry; entry = PlaneRecList::Next(entry)) {
        bool changed = false;
        if (entry->IsLaunching()) {
            CancelAircraftLaunch(unitId, entry->GetId());
            entry->SetLaunching(false);
            entry->launchCount = 0;
            changed = true;
        }
        if (group && group->GroupType() != 0) group->RemoveAirStationsOf(unitId);
        // Aircraft about to appear in the world go back aboard.
        std::uint32_t back = 0;
        // An event matches by kind, host and entry, and each one removed stands for one aircraft
        // to put back.
        RemoveQueued(*world, Code(EventType::NewUnit), [unitId, entry, &back](GameEvent& e) {
            auto& n = static_cast<NewUnitEvent&>(e);
            const char kind = static_cast<char>(n.kind.Get());
            if ((kind != 'P' && kind != 'A') || n.first != unitId || n.second != entry->GetId()) return false;
            ++back;
            return true;
        });
        // With count 254 and three aircraft to return, the first raises the entry to 255 and the
        // other two go through AddAircraft.
        for (; back > 0; --back) {
            if (entry->count == 255) {
                // A full byte would wrap to an empty entry: the aircraft forms an entry of its own.
                aircraft->AddAircraft(unitId, entry->classId, 1, entry->loadoutId, 0);
            } else {
                entry->count = static_cast<std::uint8_t>(entry->count + 1);
            }
            RefreshMissionRef(*unit, *entry);
            changed = true;
        }
        // An entry from which nothing was called off keeps its status. The mission reference is
        // refreshed after this, so it is renewed from the entry's final state.
        if (changed) entry->SetStatusFlags(PlaneRec::kReadyBits);
        RefreshMissionRef(*unit, *entry);
    }
}
