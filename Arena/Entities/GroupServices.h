#pragma once
// Forming groups, detaching members and editing stations and axes, by unit id. Each looks its units
// up in the world and does nothing when one is missing.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"

class Group;
class PathPoint;
class StationRecord;
class Unit;

/// Joins `unitId` to the group of `targetId`, forming a new group when needed.
void JoinUnits(std::uint16_t targetId, std::uint16_t unitId, const StationRecord* templ);
/// The unit (not a group or weapon) leaves its group, if any, for the group of its side, with a copy of
/// the station when one is given.
void JoinUnitToGroup(std::uint16_t unitId, std::uint16_t groupId, const StationRecord* station);
/// Groups a selection: aircraft and air groups alone form air groups, else all join the first other.
void GroupUnitList(std::vector<std::uint16_t> ids);
/// Forms air groups among aircraft of one class, loadout and mission within 5 nm of each other.
void FormAirGroups(std::vector<std::uint16_t> ids);
/// Removes the member from the group and tells whoever sees the group.
void DetachUnitFromGroup(std::uint16_t memberId, std::uint16_t groupId);
/// 'G', 'A' or 'B' for a group, 0 for anything else.
char IsGroupUnit(std::uint16_t unitId);
/// The unit's own id for a group, else its group id; 0 for id 0 or a missing unit.
std::uint16_t GetUnitGroupId(std::uint16_t unitId);
/// The kind of the unit's station in its group; 0 without one.
std::uint16_t UnitHasGroup(std::uint16_t unitId);
/// The group with that id, null when it is missing or no group.
Group* FindGroup(std::uint16_t groupId);

// Axes and the selected member's station (the formation editor).
std::int32_t GetGroupAxisBearing(std::uint16_t groupId, std::uint32_t axis);
void SetGroupAxisBearing(std::uint32_t axis, std::int32_t bearing, std::uint16_t groupId);
/// The axis's sector half-width (angle units); the group places its stations again.
void SetGroupAxisWidth(std::uint32_t axis, std::int32_t halfWidth, std::uint16_t groupId);
std::int32_t GetGroupAxisWidth(std::uint16_t groupId, std::uint32_t axis);
void SetGroupAxisTracking(std::uint32_t axis, std::uint16_t groupId, std::uint16_t contactId);
struct RangeBearingPair {
    std::int32_t range = 0;
    std::int32_t bearing = 0;
};
bool GetCurrentMemberStationSector(RangeBearingPair& inner, RangeBearingPair& outer);
void SetCurrentMemberStationSector(RangeBearingPair inner, RangeBearingPair outer);
/// The selected member's station: the axis it refers to, and its kind.
void SetCurrentMemberStationType(std::uint16_t axisIndex);
void SetCurrentMemberStationMode(std::uint8_t kind);
/// The selected member's station kind; 0 without a group.
std::uint16_t GetCurrentMemberStationKind();
// The same edits for a named member (the server's patrol orders name it): the sector (ranges swapped
// when the inner is the larger), the axis its station refers to, and its station kind.
void SetMemberStationSector(std::uint16_t memberId, RangeBearingPair inner, RangeBearingPair outer);
void SetMemberStationType(std::uint16_t memberId, std::uint16_t axisIndex);
void SetMemberStationMode(std::uint16_t memberId, std::uint8_t kind);
/// The larger of the formation's extent and every air station's outer range.
std::int32_t GetGroupRadius(Group& group);

// What the group code needs of missions, sides and orders.
/// The unit's mission in its side's operations, 0 without one.
std::uint16_t UnitMissionId(const Unit& unit);
/// The order events of a reached path point, for the unit.
void TriggerPathPointEvents(PathPoint& point, std::uint16_t unitId);
/// A new manoeuvre for a unit whose path ran out.
void ScheduleMissionManeuver(std::uint16_t unitId);
/// Sends an aircraft home to land on that unit.
void ScheduleLandAircraft(std::uint16_t aircraftId, std::uint16_t homeId);
/// The executive-officer assistance bits.
std::uint32_t ExecutiveOfficerAssistance();
