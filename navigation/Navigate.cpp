/*
 * Answers point and leg questions from the current map, the unit records and a side's threat
 * manager, and keeps no state of its own. A unit query looks up the unit and hands its domain,
 * side and flags to the leg test, which checks terrain at the ends first and threat zones last.
 * Terrain between the ends is not examined there; the land and ice crossing search is a separate
 * call. Without a map, points are illegal, elevation is zero and no crossing is found.
 */
#include "navigation/Navigate.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "common/DiagnosticHandlers.h"
#include "common/IDRecList.h"
#include "navigation/NavDistance.h"
#include "navigation/NavThreats.h"

namespace {
constexpr std::uint32_t kSurfaceBit = 2;
constexpr std::uint32_t kSubmarineBit = 4;

/// 1 valid, 0 not valid, -1 unknown movement type.
int PointRule(const LatLonPoint& p, std::uint32_t movementType)
{
    const Map* map = CurrentMap();
    // Tested before the movement type, so an unknown type outside the map gives 0 rather than -1
    // and ValidPoint reports nothing.
    if (!map || !map->Contains(p)) return 0;
    if (movementType == static_cast<std::uint32_t>(MovementType::Air)) return 1;
    // Air must match exactly, but these are bit tests in order: 6 takes the surface rule, so ice
    // excludes it too.
    if (movementType & kSurfaceBit) return !map->IsLand(p) && !map->IsIce(p) ? 1 : 0;
    if (movementType & kSubmarineBit) return !map->IsLand(p) ? 1 : 0;
    return -1;
}
}  // namespace

bool Navigate::ValidPoint(const LatLonPoint& p, std::uint32_t movementType)
{
    const int rule = PointRule(p, movementType);
    if (rule < 0) ReportError("Unknown Unit Type in Navigate::ValidPoint()\n");
    return rule == 1;
}

bool Navigate::IsLegalPoint(const LatLonPoint& p, std::uint32_t movementType)
{
    if (!p.IsValid()) return false;
    return PointRule(p, movementType) == 1;
}

bool Navigate::IsLegLegal(std::uint32_t movementType, const LatLonPoint& from, const LatLonPoint& to,
                          std::uint16_t sideId, std::uint32_t threatMask)
{
    if (!ValidPoint(from, movementType)) return false;
    // A zero-length leg ends before the side lookup and zone test, so IsPointLegalForUnit judges
    // terrain only.
    if (to == from) return true;
    if (!ValidPoint(to, movementType)) return false;
    const ThreatManager* manager = navthreats::GetThreatManager(sideId);
    if (!manager) return false;
    return !navthreats::SegmentCrossesThreat(manager, threatMask, from, to);
}

bool Navigate::IsLegForUnitLegal(std::uint16_t unitId, const LatLonPoint& from, const LatLonPoint& to)
{
    const Unit* u = FindUnit(unitId);
    if (!u) return false;
    return IsLegLegal(static_cast<std::uint32_t>(u->GetNavigationDomain()), from, to, u->sideId, u->navigationFlags);
}

bool Navigate::IsPointLegalForUnit(std::uint16_t unitId, const LatLonPoint& p) { return IsLegForUnitLegal(unitId, p, p); }

std::uint32_t Nav2Game::GetDefaultThreats(std::uint16_t unitId)
{
    const Unit* u = FindUnit(unitId);
    if (!u) return 0;
    char letter = u->TypeLetter();
    // A blank letter gives way to a nonzero group type; with 0 it stays blank and reaches the
    // reporting case.
    if (letter == ' ' && u->GroupType() != 0) letter = u->GroupType();
    switch (letter) {
    case 'A': case 'P': return 0xFFF0000F;
    case 'G': case 'S': return 0xF0000FFF;
    case 'U': case 'g': return 0xF00FF00F;
    case 'B': case 'F': case 'L': case 'W': return 0;
    case ' ':
        ReportError("Nav2Game::GetDefaultThreats: UNIT_NONE is not allowed");
        return 0;
    default:
        ReportError("Nav2Game::GetDefaultThreats: unknown Unit type");
        return 0;
    }
}

double Nav2Game::GetElevation(const LatLonPoint& p)
{
    const Map* map = CurrentMap();
    return map ? 10.0 * map->GetElevation(p) : 0.0;
}

bool Nav2Game::FindLandOrIceCrossing(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& crossing)
{
    crossing.SetInvalid();
    const Map* map = CurrentMap();
    if (!map) return false;
    return map->FindCrossing(from, KindBit(MapKind::Coast) | KindBit(MapKind::Ice), true, crossing, to) && crossing.IsValid();
}

std::uint16_t Nav2Game::GetNearestUnit(const IDRecList& members, const LatLonPoint& p)
{
    if (!p.IsValid()) return 0;
    std::uint16_t best = 0;
    std::int32_t bestRange = 0;
    for (const IDRec* m = members.First(); m; m = IDRecList::Next(m)) {
        const Unit* u = FindUnit(m->GetId());
        if (!u) continue;
        const std::int32_t r = NavDistance(u->location, p);
        // Zero in best means none found yet, so the first existing unit is taken at whatever
        // range. Ranges 500, 300, 300 pick the second.
        if (best == 0 || r < bestRange) {
            best = u->GetId();
            bestRange = r;
        }
    }
    return best;
}
