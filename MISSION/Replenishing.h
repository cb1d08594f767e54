#pragma once
// What a side does for a unit taking or giving fuel: its mission puts it on the replenishing task
// (28) and takes it off again. Kept as free functions beside the mission engine so the side's record
// stays as it is stored.
#include <cstdint>

/// The unit's mission on its side, when there is one: begin (task 28), end (back to joining, its
/// refuelling and replenishment events removed, its path cleared) or clear its task.
void BeginUnitReplenishing(std::uint16_t sideId, std::uint16_t unitId);
void EndUnitReplenishing(std::uint16_t sideId, std::uint16_t unitId);
void ClearUnitTask(std::uint16_t sideId, std::uint16_t unitId);
