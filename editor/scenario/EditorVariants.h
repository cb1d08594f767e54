#pragma once
// The scenario editor's own operations that the editor forms of shared windows, events and commands
// call: mission defaults after a rebuild, the edited aircraft list of a unit, threat polygons copied
// to the other sides, reference points locked, alternate start locations, an aircraft entry's attack
// values.
#include <array>
#include <cstdint>
#include <string>

class MissionRecList;
class PlaneRec;
class PlaneRecRefList;

/// Missions on a standard set (or none) take the default parameters again; others keep their set.
void RefreshMissionDefaults(MissionRecList& missions);

/// "&Copy Threat Poly": the current side's selected threat polygon is copied to every other side
/// ("CopyThreatPoly::No Side", "CopyThreatPoly::No Threat Poly Selected"). Nothing without a map.
void CopyThreatPoly();
/// The selected reference points of the side are locked or unlocked; ids it does not hold are skipped.
void SetReferencePointsLocked(std::uint16_t sideId, bool locked);
/// The unit's alternate start locations become the side's selected reference points (none selected:
/// it has none). A unit with a parent, or of another side, is left alone.
void SetAlternateStartLocations(std::uint16_t unitId, std::uint16_t sideId);
/// The entry's weapons able to attack air (AA), surface (ASuW), submarine (ASW) and ground (AG) targets.
std::array<std::uint16_t, 4> GetAttackValues(const PlaneRec& entry);
/// The editors' extra line of an aircraft description: "Attack Value vs.  " and the four values.
std::string AttackValuesLine(const PlaneRec& entry);
