#pragma once
// Small helpers the station keepers of ships and aircraft share.
#include <cstdint>

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/RandomGen.h"
#include "navigation/PathPoint.h"

namespace stationsupport {

inline std::uint32_t Now()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

inline PathPoint* PointAt(const LatLonPoint& p)
{
    auto* point = new PathPoint();
    point->SetLocation(p);
    return point;
}

/// 0..n-1 in one draw over the whole width (RandomRoll's 16 bits would wrap bands over 16 nm).
inline std::int64_t RollWide(std::int64_t n)
{
    RandomGen* g = GetArenaRandomGen();
    if (!g || n <= 0) return 0;
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(g->NextRaw()) * static_cast<std::uint64_t>(n)) >> 32);
}

}  // namespace stationsupport
