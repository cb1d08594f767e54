#pragma once
// Least form of the program-wide map symbol set (1 NTDS, 2 stylized) and the executive-officer
// assistance setting that saved games carry; the map windows apply the set once they exist.
#include <cstdint>

void SelectSymbolSet(std::uint8_t set);
std::uint8_t CurrentSymbolSet();
void SetXOAssistance(std::uint16_t value);
std::uint16_t XOAssistance();
