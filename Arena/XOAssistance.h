#pragma once
// The executive officer's assistance bits: one value, seeded from the ini key
// "ExecutiveOfficerAssistance" at start-up and replaced by a saved game's.
#include <cstdint>

void SetXOAssistance(std::uint16_t value);
std::uint16_t XOAssistance();
