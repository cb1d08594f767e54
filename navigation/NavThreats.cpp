/*
 * Connects route planning to a side's ThreatManager: a side id is resolved to a manager once, and
 * the queries then take that pointer. A null manager means that no zone counts, so each query
 * answers "nothing crossed" instead of failing.
 */
#include "navigation/NavThreats.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "scenario/ThreatManager.h"

namespace navthreats {

std::uint16_t ResolveSide(std::uint16_t sideId)
{
    if (sideId != 0) return sideId;
    Arena* w = CurrentWorld();
    return w ? w->Sides().CurrentSide() : 0;
}

ThreatManager* GetThreatManager(std::uint16_t sideId)
{
    Side* side = FindSide(ResolveSide(sideId));
    return side ? &side->threats : nullptr;
}

bool SegmentCrossesThreat(const ThreatManager* manager, std::uint32_t mask, const LatLonPoint& a, const LatLonPoint& b)
{
    return manager && ThreatManager::SegmentCrossesThreat(a, b, *manager, mask);
}

std::uint16_t FindNearestCrossing(LatLonPoint& out, const ThreatManager* manager, const LatLonPoint& from,
                                  const LatLonPoint& to, std::uint32_t mask)
{
    // Invalid from the start, so the early return leaves no stale point.
    out.SetInvalid();
    if (!manager) return 0;
    const std::uint16_t id = ThreatManager::FindNearestThreatCrossing(out, *manager, from, to, mask);
    // Whatever the search left in the point, id 0 goes with an invalid one.
    if (id == 0) out.SetInvalid();
    return id;
}

bool FindCrossing(LatLonPoint& out, const ThreatManager* manager, std::uint32_t mask, bool firstCrossing,
                  const LatLonPoint& from, const LatLonPoint& to)
{
    out.SetInvalid();
    if (!manager) return false;
    manager->FindThreatCrossingPoint(out, from, to, mask, firstCrossing);
    return out.IsValid();
}

Threat_Poly* FindZone(const ThreatManager* manager, std::uint16_t id)
{
    // The cast gives the planner a mutable zone from a const manager, as Nav_Path::LegTest takes a
    // plain Poly pointer.
    return manager ? const_cast<ThreatManager*>(manager)->Zones().Find(id) : nullptr;
}

}  // namespace navthreats
