#pragma once
// The executive-officer assistance setting that saved games carry.
#include <cstdint>

void SetXOAssistance(std::uint16_t value);
std::uint16_t XOAssistance();
