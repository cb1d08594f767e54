/*
 * Holds two program-wide settings in file-local variables; the setters store what they get without
 * checking its range.
 */
#include "gameui/SymbolSet.h"

namespace {
std::uint8_t g_symbolSet = 1;
std::uint16_t g_xo = 0;
}  // namespace

void SelectSymbolSet(std::uint8_t set) { g_symbolSet = set; }
std::uint8_t CurrentSymbolSet() { return g_symbolSet; }
void SetXOAssistance(std::uint16_t value) { g_xo = value; }
std::uint16_t XOAssistance() { return g_xo; }
