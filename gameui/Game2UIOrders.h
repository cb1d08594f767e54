#pragma once
// The game screens' attack, mission and group orders: each finds its objects by id, checks control,
// then queues an event (time 0, recorded) or calls the side's operations manager. Stale, zero or
// foreign ids end an order without effect.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"
#include "gameui/Game2UI.h"

class Unit;

/// The map's click mode while an attack is being given (the attack pointer shows).
inline constexpr std::uint16_t kAttackClickMode = 25;

/// The current network's attackers become the unit (a member) and the selected members that are in a
/// mission of the player's side or are weapons.
void SetNetworkAttacker(std::uint16_t unitId);
/// Stores the attack in the current network and queues its AttackEvent (nothing for target 0 with no
/// attackers, or without a current network).
void OrderAttack(std::uint16_t targetId, const std::vector<std::uint16_t>& attackers);
/// The selected unit's attack on a point.
void OrderAttackPosition(const LatLonPoint& position);

/// The same for any unit of any side (the editors move every side's units).
void MoveUnitToMissionOfItsSide(Unit& unit, std::uint16_t missionId, bool flag);
/// The unit's mission record names the group.
void SetUnitMissionGroup(std::uint16_t unitId, std::uint16_t groupId);
/// A member's formation station is parked (kind 10, the old kind kept) or given back; other units are
/// left alone.
void SuspendGroupStation(std::uint16_t unitId, bool suspend);
// The mission's aircraft entries on a host, for the unit's side.
/// `count` aircraft of the entry of that mission, class and loadout become an entry of their own; its id.
std::uint16_t SplitMissionAircraft(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t classId,
                                   std::uint16_t loadoutId, std::uint16_t count);
/// Equally ready entries of that mission, class and loadout join; the joined count.
std::uint16_t MergeMissionAircraft(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t classId,
                                   std::uint16_t loadoutId);
/// The entry takes the best loadout against the mission's targets; the loadout afterwards.
std::uint16_t ReselectMissionLoadout(std::uint16_t unitId, std::uint16_t missionId, std::uint16_t entryId);
/// The selected unit becomes its side's current unit; answers the current unit (0 when none).
std::uint16_t SelectCurrentUnitInOperations();
/// An intercept mission of the side over the targets with the interceptors (marked seen first); its id.
std::uint16_t CreateInterceptMission(const std::vector<std::uint16_t>& targets, std::uint16_t sideId,
                                     const std::vector<std::uint16_t>& interceptors);

// Orders to flying aircraft: the aircraft first, then the units clicked for them.
/// With a current network, the unit and the selected units that are the player's planes or air groups
/// become the aircraft to order.
void StartAircraftAction(std::uint16_t unitId);
/// Files the land, refuel or intercept order for the clicked unit and the selection, then releases
/// the pressed operation button and the map's pending click.
void CompleteAircraftAction(std::uint16_t unitId, const std::vector<std::uint16_t>& selection);
/// The operation bar lets its pressed button go and the map stops waiting for a click.
void ReleaseOperationButtons();
/// The selected plane, when it belongs to a group, leaves it (its station waits for another aircraft)
/// and is sent home to land; any other unit: nothing.
void OrderSelectedPlaneToLand();
/// The supplier replenishes the targets: a logistics request for each (a refusal goes to the message log).
void RequestReplenishment(std::uint16_t supplierId, const std::vector<std::uint16_t>& targets);
