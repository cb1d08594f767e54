#pragma once
// The end of a scenario: outside automatic runs the caller shows the back-end window; in an automatic run
// the results report (every side's victory report and condition details) is written to
// <output folder><scenario>NNN-Results.TXT, the game windows close and the session is marked to close so
// the main loop ends it and starts the next run.
#include <string>

class UIW_WINDOW;

/// Outside automatic runs: keeps the end-of-scenario text (every side's victory and loss reports, as the
/// results file holds them) and opens the evaluation window (BackEndWindow; a non-zero result: the
/// scenario was ended early) when the screen exists, which it returns; without a screen the result
/// window is told whether the player's side met its conditions and the session closes. In automatic
/// runs writes the results file and answers null.
UIW_WINDOW* ShowScenarioResults(int result);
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
