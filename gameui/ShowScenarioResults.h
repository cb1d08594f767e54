#pragma once
// Writes and shows the scenario's results report and ends the session (sets its closing flag, so the
// next cycle tears the world down). The report itself comes with the scenario and its windows.
void ShowScenarioResults(int flag);
