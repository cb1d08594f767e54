#pragma once
// The scenario editor's own operations that the editor forms of shared windows, events and commands
// call: mission defaults after a rebuild, the edited aircraft list of a unit, threat polygons copied
// to the other sides, reference points locked, alternate start locations, an aircraft entry's attack
// values.
#include <array>
#include <cstdint>

class MissionRecList;
class PlaneRec;
class PlaneRecRefList;

/// Missions on a standard set (or none) take the default parameters again; others keep their set.
void RefreshMissionDefaults(MissionRecList& missions);
