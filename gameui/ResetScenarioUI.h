#pragma once
// Closes the game windows and resets the mouse pointer when a session ends. Until the game windows
// exist there is nothing to close.
void ResetScenarioUI();
