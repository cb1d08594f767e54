#pragma once
// The game screens' threat-zone commands: create, reshape, retype or delete a zone of a side, read one
// back, check a proposed outline and pick a zone on the map.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Math/LatLonPoint.h"
#include "Math/XYRect.h"
#include "gameui/Game2UI.h"

class PathPoint;

/// The zone's mask, 0 when the side or the zone does not exist.
std::uint32_t GetThreatPolyTypeMask(std::uint16_t sideId, std::uint16_t zoneId);
/// At least three segments and no edge crossing another; otherwise reported and false.
bool ValidateThreatPolygon(const PathPoint* points);
/// The zone outline being edited (the edited path when no outline is) is closed in place (its first
/// corner appended when the last differs), then checked as ValidateThreatPolygon does; none is a failure.
bool ValidateThreatPolyEdit();
/// The side's zones (0: the player's) of the types the map's flags select, label points marked; nothing
/// while a scenario loads.
void DrawThreatPolys(std::uint32_t displayFlags, std::uint16_t sideId, const XYRect& visible);
/// The first zone of the side whose first point lies in the box (see ThreatManager::PickThreatPoly);
/// 0 when none.
std::uint16_t PickThreatPolygon(const LatLonPoint& c1, const LatLonPoint& c2, std::uint16_t preferred,
                                std::uint16_t sideId);
