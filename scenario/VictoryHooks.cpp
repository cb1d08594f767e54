#include "scenario/VictoryHooks.h"

#include <string>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/SessionSettings.h"
#include "gameui/GameErrors.h"
#include "gameui/PlayerMessages.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/VictoryConditions.h"
#include "scenario/VictoryManager.h"

namespace {
unsigned g_checks = 0;
unsigned g_registrations = 0;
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
    if (victory::GetBuild() == victory::Build::Client && unit) return;
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) s->victory.Check(unit);
    if (victory::GetBuild() != victory::Build::Server) AskContinueAfterAllUnitsLost();
}

void RegisterUnitForVictory(Unit& unit)
{
    ++g_registrations;
    Arena* world = World();
    if (!world) return;
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s))
        if (VictoryCondition* root = s->victory.Root()) root->RefreshNames(unit.GetId());
}

unsigned VictoryChecks() { return g_checks; }
unsigned VictoryRegistrations() { return g_registrations; }

VictoryRecorderCounts& VictoryRecorders()
{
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
    for (Side* s = world->Sides().Sides().First(); s; s = SideList::Next(s)) {
        if (VictoryCondition* root = s->victory.Root()) root->ReportLoss(classId, letter, count, s->GetId(), lostSide);
        if (lostSide == s->GetId()) s->victory.AddLoss(classId, letter, count);
    }
}

void RecordFriendlyFire(std::uint16_t sideId, std::uint16_t targetId, std::uint16_t firerId)
{
    ++VictoryRecorders().friendlyFire;
    Arena* world = World();
    Side* side = world ? world->Sides().Find(sideId) : nullptr;
    if (!side) return;
    Unit* victim = world->Units().Find(targetId);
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
    for (Unit* u = world->Units().First(); u; u = IDListOf<Unit>::Next(u))
        if (u->sideId == current && !u->IsRemoved()) return;
    g_askedAllUnitsLost = true;
    AskStaffQuestion("All of your units have been destroyed.  Would you like to continue playing?\n", 0, &AnswerThunk);
}

void ResetAllUnitsLostQuestion() { g_askedAllUnitsLost = false; }
