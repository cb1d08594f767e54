/*
 * Runs GameMain as the scenario editor: the database editor's build is taken first, then its lock
 * hook, short name, menus, exit title, key and commands are replaced before the game starts.
 */
#include "editor/scenario/ScenarioEditorProgram.h"

#include "annex/AnnexDatabaseLoad.h"
#include "editor/database/EditorProgram.h"
#include "editor/scenario/EditorMapCommands.h"
#include "editor/scenario/AircraftEditing.h"
#include "editor/scenario/ScenarioMenu.h"
#include "gameui/MenuBar.h"

ProgramIdentity SelectScenarioEditorBuild()
{
    // This call comes first because the lines below overwrite settings it makes, such as the lock
    // hook.
    ProgramIdentity identity = SelectDatabaseEditorBuild();
    // It never saves the database, so it leaves the database editor's lock alone.
    TakeDatabaseEditLockHook = nullptr;
    identity.shortName = "Rirudivu";
    Menu_Bar::UseEditorPullDowns(&Menu_Bar::BuildScenarioMenu);
    Menu_Bar::UseExitTitle("Exit Orvanel 3 Scenario Editor");
    Menu_Bar::UseEditorKeys(ScenarioEditorKey);
    UseEditorAircraftEditing();
    Menu_Bar::UseEditorCommands(&Menu_Bar::OnEditorCommand);
    UseEditorMapCommands();
    return identity;
}

int ScenarioEditorMain(int argc, const char* const* argv) { return GameMain(argc, argv, SelectScenarioEditorBuild()); }
