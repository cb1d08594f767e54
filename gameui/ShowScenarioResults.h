#pragma once
// The end of a scenario: outside automatic runs the caller shows the back-end window; in an automatic run
// the results report (every side's victory report and condition details) is written to
// <output folder><scenario>NNN-Results.TXT, the game windows close and the session is marked to close so
// the main loop ends it and starts the next run.
#include <string>

#include "gameui/Game2UI.h"

class UIW_WINDOW;

/// The end-of-scenario text the last call outside an automatic run kept (empty before any).
const std::string& EndOfScenarioText();
/// The player's side's victory report as the back-end window shows it (the result window is told
/// whether the side met its conditions), and its loss report; empty without a world or a side.
std::string ShowVictoryReport();
std::string ShowLossReport();
/// The results report of the current world (every side in list order).
std::string BuildResultsReport();
/// Writes the report to the next free numbered name; the path, empty when none could be named or
/// written (logged).
std::string WriteResultsReport(const std::string& folder, const std::string& scenarioName);
