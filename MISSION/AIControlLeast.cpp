/*
 * Answers who steers a unit from its side and mission, and only notes path requests:
 * ReissueUnitPaths appends unit ids to a shared list that TakeReissuedUnitPaths empties.
 */
#include "MISSION/AIControlLeast.h"

#include <mutex>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/Side.h"

namespace {
// Guards g_reissued; both functions that touch the list hold it for their whole body.
std::mutex g_lock;
std::vector<std::uint16_t> g_reissued;
}  // namespace

bool IsAIControlled(const Unit& unit)
{
    const Arena* world = CurrentWorld();
    if (!world) return true;
    const Side* side = FindSide(unit.sideId);
    if (!side || !side->playerFlag) return true;
    const std::uint16_t mission = side->operations.MissionOf(unit.GetId());
    return mission != OperationsManager::kNoMission && mission != OperationsManager::kPlotted;
}

bool IsAIControlled(std::uint16_t unitId)
{
    const Unit* u = unitId ? FindUnit(unitId) : nullptr;
    return u && IsAIControlled(*u);
}

void ReissueUnitPaths(Unit& unit)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // A unit asked for twice is listed twice.
    g_reissued.push_back(unit.GetId());
}

std::vector<std::uint16_t> TakeReissuedUnitPaths()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return std::exchange(g_reissued, {});
}
