#pragma once
// The commands the map's keys and clicks give: each does the world's own thing where the world has it
// (groups, missions, networks, the event queue) and checks control first. Commands whose windows do not
// exist yet only record that they were asked (CommandRecord), so the map's side of them can be tested.
#include <cstdint>
#include <string>
#include <vector>

#include "Math/LatLonPoint.h"

class Map_Window;
class PathPoint;

namespace game2ui {
/// Sound of the interface's acknowledgements.
inline constexpr std::uint32_t kInterfaceSound = 0x7000A;
/// Buoy kind bits of a drop: 2 active, 0x20 the best available; bit 0 is handed on as it is.
inline constexpr std::uint8_t kBuoyActive = 0x02, kBuoyBest = 0x20;
}  // namespace game2ui

/// True while the session plays back a recording: acting commands are ignored then.
bool ReplayActive();

/// Release (U): each unit goes to mission 1 (none) with its orders reset, leaves its group, and its
/// queued events of types 16, 19 and 21 go. Units the player does not control are left alone.
void ReleaseUnits(const std::vector<std::uint16_t>& ids);
/// The map's U: the selected unit and then the multi-selection are released. A client asks its server
/// (message 37 for the player's side: one unit by name, more as the list) and changes nothing itself.
void ForceSelectedUnitUnassigned();
/// Groups the units (those the player does not control leave the list first); answers the ids of the
/// resulting groups, each once: a member that is a group gives itself, another its group id.
std::vector<std::uint16_t> GroupUnits(std::vector<std::uint16_t> ids);
/// The buoy a drop of the kind would take from the unit (FindDropSonobuoy; 0 none).
std::uint16_t CanDropSonobuoy(std::uint16_t unitId, std::uint8_t kind);
/// The unit drops a buoy of the kind now (a DropSonoBuoyEvent due at once).
void DropSonobuoyNow(std::uint16_t unitId, std::uint8_t kind);
/// The unit drops a buoy of the kind when it reaches the point.
void DropSonobuoyAtPoint(PathPoint& point, std::uint16_t unitId, std::uint8_t kind);
/// The player's network drops its track of the id: "Dropping track for <name> - <number>".
void DropTrack(std::uint16_t id);
/// The selected unit fires at the spot (the network's attack on a point).
void FireAtPosition(const LatLonPoint& position);
/// The name (1) or number (2) entry of the map's objects; least form: recorded.
void OpenNameOrNumberDialog(Map_Window& window, int which);

/// Calls of the least forms above, oldest first ("OpenNameOrNumberDialog 1", ...); cleared by tests.
std::vector<std::string>& CommandRecord();
