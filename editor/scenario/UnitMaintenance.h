#pragma once
// Editing the units of the open scenario: deleting (at once or at a waypoint), moving, rebasing
// aircraft, the launch check of a unit's runways, a unit's new side and the victory conditions told
// of a new name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DialogSpec.h"

class LatLonPoint;
class PathPoint;
class Unit;

/// Runway requirement of an aircraft class's flag word: bits 11-19, halved above 4.
int RunwayRequirement(std::uint32_t planeFlags);
/// One message per aircraft entry whose class the unit's runway (a base's for its facility) cannot launch.
void CheckAircraftRunways(Unit& unit);
/// An aircraft's parent (home) unit becomes `parentId`; other units are left alone.
void SetAircraftParent(Unit& aircraft, std::uint16_t parentId);

/// With a waypoint the removal waits on the unit's path point there; without, the unit goes at once
/// with its contacts in every network and the queued new-contact events about it. A gone id does nothing.
void DeleteUnit(const PathPoint* waypoint, std::uint16_t unitId);
/// The selected unit stands at the position with no path ("Tried to reposition an invalid unit!").
void RepositionSelectedUnit(const LatLonPoint& position);

/// The selected unit and the group selection's aircraft and air groups of the current side; true when any.
bool GatherAircraftToRebase();
std::vector<std::uint16_t>& AircraftToRebase();
/// The gathered aircraft take the target as their base when its runway, ship rule and room allow; the
/// lines go to the message window as one text.
void RebaseSelectedAircraft(std::uint16_t targetId);

/// The selection list of the editors (a titled list with Ok and Cancel): OK hands the spec, with the
/// choice marked, to its OK callback.
void OpenSelectList(std::unique_ptr<DialogSpec> spec, const std::string& title);
/// "Set Unit Side": the sides to choose from; OK moves the unit at once.
void SetUnitSide(std::uint16_t unitId);
/// Every side's victory conditions refresh the unit's name.
void NotifyUnitRenamed(std::uint16_t unitId);
