#include "editor/database/EditorProgram.h"

#include "Arena/EditorBuild.h"
#include "editor/database/DatabaseEditLock.h"
#include "editor/database/EditorTools.h"
#include "gameui/MenuBar.h"

ProgramIdentity SelectDatabaseEditorBuild()
{
    SelectEditorBuild(true);
    InstallDatabaseEditLock();
    Menu_Bar::UseEditorPullDowns(BuildDatabaseMenu);
    ProgramIdentity identity;
    identity.shortName = "Q7Editor";
    identity.annexLoader = AnnexLoaderBuild::Editor;
    // The editor starts on its menus: no start screen.
    identity.openStartScreen = [] {};
    return identity;
}

int DatabaseEditorMain(int argc, const char* const* argv) { return GameMain(argc, argv, SelectDatabaseEditorBuild()); }
