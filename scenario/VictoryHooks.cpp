#include "scenario/VictoryHooks.h"

namespace {
unsigned g_checks = 0;
unsigned g_registrations = 0;
}  // namespace

void CheckVictoryConditions(Unit&) { ++g_checks; }
void RegisterUnitForVictory(Unit&) { ++g_registrations; }
unsigned VictoryChecks() { return g_checks; }
unsigned VictoryRegistrations() { return g_registrations; }
