#pragma once
// The database editor program's one start-up call: the editor build, the database edit lock, the
// editor's database load and its pull-downs on the game's menu bar.
#include "Arena/GameMain.h"

ProgramIdentity SelectDatabaseEditorBuild();
int DatabaseEditorMain(int argc, const char* const* argv);
