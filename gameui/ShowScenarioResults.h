#pragma once
// The end of a scenario: outside automatic runs the caller shows the back-end window; in an automatic run
// the results report (every side's victory report and condition details) is written to
// <output folder><scenario>NNN-Results.TXT, the game windows close and the session is marked to close so
// the main loop ends it and starts the next run.
#include <string>

class UIW_WINDOW;

/// The back-end window (least form: none yet) outside automatic runs; null in automatic runs.
UIW_WINDOW* ShowScenarioResults(int result);
/// The results report of the current world (every side in list order).
std::string BuildResultsReport();
/// Writes the report to the next free numbered name; the path, empty when none could be named or
/// written (logged).
std::string WriteResultsReport(const std::string& folder, const std::string& scenarioName);
