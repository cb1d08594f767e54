/*
 * Starts the game program as its database editor: the editor build is selected and the edit lock,
 * menu builder and exit title are installed, then the resulting identity goes to GameMain, which
 * runs the rest.
 */
#include "editor/database/EditorProgram.h"

#include "Arena/EditorBuild.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/EditorTools.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/MenuBar.h"
#include "Arena/GameSettings.h"
#include "platform/Paths.h"

ProgramIdentity SelectDatabaseEditorBuild()
{
    SelectEditorBuild(true);
    InstallDatabaseEditLock();
    Menu_Bar::UseEditorPullDowns(BuildDatabaseMenu);
    Menu_Bar::UseExitTitle("Exit Orvanel 3 Editor");
    ProgramIdentity identity;
    identity.shortName = "Q7Editor";
    identity.annexLoader = AnnexLoaderBuild::Editor;
    // The editors have no start screen: they start by asking for a scenario (cancelled: the bare menus).
    identity.openStartScreen = [] {
        OpenFileRequester(kRequestLoadGame, Game().loadList, Game().scenarioDir,
                          [](const std::string& path) { LoadScenarioFromRequester(plat::ToNativePath(path)); });
    };
    return identity;
}

// SelectDatabaseEditorBuild runs as an argument, so its set-up is complete before GameMain starts.
int DatabaseEditorMain(int argc, const char* const* argv) { return GameMain(argc, argv, SelectDatabaseEditorBuild()); }
