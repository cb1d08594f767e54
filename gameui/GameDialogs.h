#pragma once
// The game's dialogs made with the dialog builder from the menu bar: the time-compression dial, the
// staff and game options, and the three colour legends.
#include <cstdint>

/// Layout 6: eight radios for the dial values, the current one marked (a value off the dial marks the
/// first); Ok selects the chosen value.
void OpenTimeCompressionDialog();
/// Layout 18 at (20, 20): staff handles, weapon state, staff message boxes, video and sound options.
void ShowExecutiveOfficerDialog();
/// The legends: 37 "Map Color Legend", 38 "Tactical Color Legend", 39 "Weather Color Legend".
void OpenLegendDialog(int layoutId);
