/*
 * Keeps the value in the shared game settings, stored as given.
 */
#include "Arena/XOAssistance.h"

#include "Arena/GameSettings.h"

void SetXOAssistance(std::uint16_t value) { Game().executiveOfficerAssistance = value; }
std::uint16_t XOAssistance() { return Game().executiveOfficerAssistance; }
