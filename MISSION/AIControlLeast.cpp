#include "MISSION/AIControlLeast.h"

#include <mutex>

#include "Arena/Entities/Unit.h"

namespace {
std::mutex g_lock;
std::vector<std::uint16_t> g_reissued;
}  // namespace

bool IsAIControlled(const Unit&) { return false; }

void ReissueUnitPaths(Unit& unit)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_reissued.push_back(unit.GetId());
}

std::vector<std::uint16_t> TakeReissuedUnitPaths()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return std::exchange(g_reissued, {});
}
