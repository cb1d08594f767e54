#pragma once
// The scenario editor program's one start-up call: the editor build as the database editor takes it,
// under its own short name, with the scenario pull-down and the editor's key on the game's menu bar.
#include "Arena/GameMain.h"

ProgramIdentity SelectScenarioEditorBuild();
int ScenarioEditorMain(int argc, const char* const* argv);
