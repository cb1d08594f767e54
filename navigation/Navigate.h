#pragma once
// The small queries through which the game asks the navigation layer about points and legs, and the
// helpers the game offers the planner (default threat masks, elevation, coast crossings).
#include <cstdint>

#include "Math/LatLonPoint.h"

class IDRecList;

/// Movement types of route planning (Unit::GetNavigationDomain).
enum class MovementType : std::uint32_t { Air = 1, Surface = 2, Submarine = 4 };

class Navigate {
public:
    /// False outside the map; air: true; surface (bit 2): neither land nor ice; submarine (bit 4): not
    /// land; any other type reports "Unknown Unit Type in Navigate::ValidPoint()" and is false.
    static bool ValidPoint(const LatLonPoint& p, std::uint32_t movementType);
    /// ValidPoint's rules without its report (another type is simply false); false for an invalid
    /// position or without a map.
    static bool IsLegalPoint(const LatLonPoint& p, std::uint32_t movementType);
    /// Both ends valid (only `from` when they are equal), the side exists (0 = the player's) and the leg
    /// does not cross into or out of a zone of the mask.
    static bool IsLegLegal(std::uint32_t movementType, const LatLonPoint& from, const LatLonPoint& to,
                           std::uint16_t sideId, std::uint32_t threatMask);
    /// IsLegLegal with the unit's movement type, side and threat mask; false for an unknown unit.
    static bool IsLegForUnitLegal(std::uint16_t unitId, const LatLonPoint& from, const LatLonPoint& to);
    static bool IsPointLegalForUnit(std::uint16_t unitId, const LatLonPoint& p);
};

class Nav2Game {
public:
    /// Default threat mask by the unit's type letter; 0 for an unknown id.
    static std::uint32_t GetDefaultThreats(std::uint16_t unitId);
    /// Ten times the map's elevation at the position.
    static double GetElevation(const LatLonPoint& p);
    /// First land or ice crossing of the leg; `crossing` invalid (false) when none.
    static bool FindLandOrIceCrossing(const LatLonPoint& from, const LatLonPoint& to, LatLonPoint& crossing);
    /// The listed unit nearest the position (the earlier on a tie); 0 for an invalid position, an
    /// empty list or none of the units existing.
    static std::uint16_t GetNearestUnit(const IDRecList& members, const LatLonPoint& p);
};
