#pragma once
// The editors' start-up calls undone, as the game starts: a test that made a process an editor leaves
// the next test the game's rules.

#include "Arena/EditorBuild.h"
#include "Map/Map_Window.h"
#include "annex/AnnexDatabaseLoad.h"
#include "gameui/MenuBar.h"

inline void ResetEditorRules()
{
    SelectEditorBuild(false);
    Menu_Bar::UseEditorPullDowns(nullptr);
    Menu_Bar::UseEditorKeys(nullptr);
    Menu_Bar::UseEditorCommands(nullptr);
    Menu_Bar::UseExitTitle({});
    Map_Window::UseEditorClicks({});
    Map_Window::UsePlaceUnitClick(nullptr);
    TakeDatabaseEditLockHook = nullptr;
}
