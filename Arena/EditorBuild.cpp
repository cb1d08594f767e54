/*
 * Holds the choice between editor and game in one flag and passes the same choice to the classes
 * that keep a switch of their own.
 */
#include "Arena/EditorBuild.h"

#include <atomic>

#include "Arena/Arena.h"
#include "Arena/Entities/FuelStorage.h"
#include "Arena/GameFile.h"
#include "Arena/ScenarioHeader.h"
#include "gameui/FileRequester.h"
#include "scenario/SideManager.h"
#include "scenario/ThreatManager.h"

namespace {
std::atomic<bool> g_editor{false};
}  // namespace

void SelectEditorBuild(bool editor)
{
    // The flag and the switches change one after another, so other threads should not depend on
    // these rules while this runs.
    g_editor = editor;
    SelectGameFileVariant(editor ? EditorGameFiles() : GameGameFiles());
    FuelStorage::SetEditorBuild(editor);
    ScenarioHeader::SetEditorRules(editor);
    Arena::SetEditorRules(editor);
    ThreatManager::SetEditorRules(editor);
    SideManager::SetEditorRules(editor);
    File_Requester::SetEditorRules(editor);
}

bool EditorBuildSelected() { return g_editor; }
