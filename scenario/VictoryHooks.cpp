#include "scenario/VictoryHooks.h"

namespace {
unsigned g_checks = 0;
unsigned g_registrations = 0;
}  // namespace

void CheckVictoryConditions(Unit&) { ++g_checks; }
void RegisterUnitForVictory(Unit&) { ++g_registrations; }
unsigned VictoryChecks() { return g_checks; }
unsigned VictoryRegistrations() { return g_registrations; }

VictoryRecorderCounts& VictoryRecorders()
{
    static VictoryRecorderCounts counts;
    return counts;
}

void CheckVictoryConditions2(std::uint16_t, std::uint16_t, char, std::uint32_t count)
{
    ++VictoryRecorders().reports;
    VictoryRecorders().weaponsSpent += count;
}
void RecordFriendlyFire(std::uint16_t, std::uint16_t) { ++VictoryRecorders().friendlyFire; }
void RecordNeutralAttack(std::uint16_t, std::uint16_t) { ++VictoryRecorders().neutralAttacks; }
