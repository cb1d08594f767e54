#pragma once
// Bringing the open scenario's units in step with the platform database: the rebuild commands, the
// whole-scenario rebuild the batch runs call, and the three steps a batch runs after it when the
// scenario has a rebuild parameter file (emitters on, aircraft parents, the name report). The
// parameter steps and the report write to standard output and append to rebuilder_log.txt.
#include <cstdint>
#include <string>

/// Every unit of the current session's world takes its equipment anew from the database (and its
/// magazines with `withMagazines`), keeping name, side, position, path, missions and emission state;
/// groups recompute, network merges still queued are dropped, every side's view and mission defaults
/// are refreshed and the side that was current stays current. Nothing happens without a world.
void RebuildUnitsFromDatabase(bool withMagazines);
/// A unit on no mission, or on one without a name, goes to NoMission with its aircraft.
void CheckUnitMissionAfterRebuild(std::uint16_t unitId);

/// The selected-unit and all-unit commands (1044, 1057, 1058, 1048); a gone unit does nothing.
void RebuildSelectedUnit();
void RebuildSelectedUnitMagazines();
void RebuildAllUnitMagazines();
void RebuildAllUnits();

/// The parameter file's "_EMCON" sections switch the named units' radars, jammers or active sonars on.
void ApplyRebuildEmconSettings(const std::string& path);
/// The parameter file's "_Parent" sections give the named aircraft a new parent unit.
void ApplyRebuildParentSettings(const std::string& path);
/// Each ship, facility, submarine and aircraft with the name of its database entry.
void WriteRebuildNameReport();

/// The log the parameter steps and the report append to (in the working directory).
inline constexpr const char* kRebuildLogName = "rebuilder_log.txt";
