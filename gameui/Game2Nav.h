#pragma once
// The game interface's side of route planning: a finished route request goes back to the game in a
// ReturnPathEvent, speed orders replace the unit's queued ones, and the displayed path of a unit being
// edited is refreshed.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gameui/Game2UI.h"

class GameEvent;
class PathPoint;

/// Removes the unit's queued altitude orders and schedules a new one, due now.
void SetUnitAltitude(std::uint16_t unitId, std::int32_t altitude_m);

/// The event goes with the point of the unit's path at the point's place (the edited copy is then
/// refreshed and its current point kept by index); a point off the path has it scheduled now. A missing
/// unit, point or event does nothing (the event is deleted).
void AddPathEvent(std::uint16_t unitId, GameEvent* event, const PathPoint* point);
/// The speed or altitude order at a point of the unit's path (queued orders stay).
void SetUnitSpeedAtPoint(std::uint16_t unitId, const PathPoint* point, std::uint16_t speed_kt);
void SetUnitAltitudeAtPoint(std::uint16_t unitId, const PathPoint* point, std::int32_t altitude_m);
/// The selected unit's path running out does / does again queue its mission's next step.
void SuspendMissionManeuvers();
void ResumeMissionManeuvers();
/// The selected unit's path is dropped.
void ClearSelectedUnitPath();
/// The selected unit (a free unit or a group, not a group's member) leaves its side's no-mission list
/// for the plotted mission; a unit on another mission stays there.
void MoveSelectedUnitToPlotted();
/// The unit flag that holds the mission's steps back.
inline constexpr std::uint32_t kFlagManeuversSuspended = 0x80000000u;

/// How an emission order is delivered: 1 now or at the point, 2 with the unit's formation station,
/// otherwise kept for the station being set up (PendingStationOrders).
enum class OrderDelivery : std::uint8_t { Pending = 0, NowOrAtPoint = 1, WithStation = 2 };
/// The intermittent mode of an emission order: seconds passive and active, each with its spread.
struct IntermittentTiming {
    std::uint16_t passive_s = 0;
    std::int8_t passiveSpread = 0;
    std::uint16_t active_s = 0;
    std::int8_t activeSpread = 0;
};
/// The sensor dialog's order: state 0 passive, 2 intermittent, any other active; sensor group 0 radars,
/// 1 sonars, 2 jammers, any other every sensor.
void OrderSensorState(std::uint16_t unitId, int state, int sensorGroup, const PathPoint* point,
                      OrderDelivery delivery, const IntermittentTiming& timing);
/// The communications order: state 1 active, 2 intermittent, any other passive.
void OrderCommState(std::uint16_t unitId, int state, const PathPoint* point, OrderDelivery delivery,
                    const IntermittentTiming& timing);
/// Orders given while a formation station is being set up; the station takes them when it is made.
std::vector<std::unique_ptr<GameEvent>>& PendingStationOrders();

/// The altitude presets [1..6] of the speed and altitude order. Aircraft: the lowest is raised to the
/// minimum altitude; entries after the first that reaches the highest are empty (0x80000000).
/// Submarines: `deepest_m` is already the shallower of the sea floor and the deepest depth; entries
/// after the first that reaches it are empty (0x7FFFFFFF), as is [1] under ice.
std::array<std::int32_t, 6> AircraftAltitudePresets(std::int32_t lowest_m, std::int32_t highest_m,
                                                    std::int32_t minimum_m, bool lowLevel);
std::array<std::int32_t, 6> SubmarineDepthPresets(std::int32_t deepest_m, bool underIce);
