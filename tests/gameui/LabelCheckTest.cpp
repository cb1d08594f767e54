// Every label of the game's screens can be read: each menu, dialog and window the game, the server and
// the client build, shown on the memory display at the sample's 640 x 480 with the compiled resources,
// draws every text inside its box; the kit's label check opens each pull-down, sub-menu and drop-down
// list on the way. Windows that show a unit show the sample carrier, with Blue chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/AttackEvents.h"
#include "gameui/AttackDialog.h"
#include "gameui/DialogWindow.h"
#include "gameui/EndOfPlayWindows.h"
#include "gameui/FileRequester.h"
#include "gameui/FrontEnd.h"
#include "gameui/GameBook.h"
#include "gameui/GameDialogs.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InfoWindows.h"
#include "gameui/MenuBar.h"
#include "gameui/MessageWindow.h"
#include "gameui/MissionWindows.h"
#include "gameui/NameEntry.h"
#include "gameui/OrderOfBattleWindow.h"
#include "gameui/PlatformDisplay.h"
#include "gameui/PlaybackControls.h"
#include "gameui/PlayerMessages.h"
#include "gameui/ResetScenarioUI.h"
#include "gameui/RulesOfEngagementDialog.h"
#include "gameui/ScenarioTextWindow.h"
#include "gameui/SensorDialog.h"
#include "gameui/SideSelection.h"
#include "gameui/SideWindow.h"
#include "gameui/SidesWindow.h"
#include "gameui/SpeedAltDialog.h"
#include "gameui/StaffWindow.h"
#include "gameui/StatusWindow.h"
#include "gameui/ThreatTypeDialog.h"
#include "gameui/UnitStatusWindow.h"
#include "gameui/UserEventQueue.h"
#include "gameui/WaypointEditWindow.h"
#include "Map/Legend_Window.h"
#include "Map/MapPrefs.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/Lobby.h"
#include "MPLR/ModalNotifier.h"
#include "MPLR/ServerStatusWindow.h"
#include "support/LabelCheckWorld.h"

namespace {
class GameLabels : public LabelCheckWorld {
protected:
    void TearDown() override
    {
        ResetScenarioUI();
        LabelCheckWorld::TearDown();
    }
    /// The sample with Blue chosen, its main map open and the carrier selected.
    void StartAsBlue()
    {
        StartSampleAsBlue();
        if (HasFatalFailure()) return;
        SetSelectedUnitId(sample::kCarrier);
        Settle();
    }
};
}  // namespace

TEST_F(GameLabels, MenuBarAndMessageLog)
{
    ExpectLabelsFit(Menu_Bar::Current(), "menu bar");
    ExpectLabelsFit(FindWindowById(InterfaceWindowManager(), Message_Window::kId), "message log");
}

TEST_F(GameLabels, StartScreenSideChoiceAndDifficulty)
{
    OpenFrontEnd();
    ExpectLabelsFit(Front(), "start screen");
    Close(Front());
    LoadSample();
    if (HasFatalFailure()) return;
    ExpectLabelsFit(OpenSideChoice(), "side choice");
    CheckEach({{"difficulty", [] { OpenDifficultyWindow(); }}, {"custom difficulty", [] { OpenCustomDifficultyDialog(); }}});
}

TEST_F(GameLabels, StaffAlertsConfirmationsAndRequesters)
{
    CheckEach({
        {"staff alert", [] { ShowStaffWindow("Staff: Red submarine reported near the carrier group."); }},
        {"staff question", [] { ShowStaffWindow("Close to attack?", 0, [](std::int32_t, bool) {}); }},
        {"exit confirmation", [] { ShowConfirmDialog("Exit Orvanel 3", [] {}); }},
        {"resign confirmation", [] { ShowConfirmDialog("Resign from Current Scenario", [] {}); }},
    });
    for (int mode = 0; mode <= 9; ++mode)
        CheckEach({{"file requester", [mode, this] { OpenFileRequester(mode, "*.SCN", folder.Dir(), [](const std::string&) {}); }}});
}

TEST_F(GameLabels, EveryDialogLayout)
{
    // The dialog builder's layouts as the builder lays them out, under a title of their own length.
    for (int id = 1; id <= 41; ++id) {
        if (!GetDialogLayout(id)) continue;
        Dialog_Window* w = CreateDialogWindow(id, 20, 20, "Dialog");
        ExpectLabelsFit(w, "dialog layout " + std::to_string(id));
        Close(w);
    }
}

TEST_F(GameLabels, GameWindowsOfTheSample)
{
    StartAsBlue();
    if (HasFatalFailure()) return;
    ExpectLabelsFit(FindWindowById(InterfaceWindowManager(), 10), "main map");
    CheckEach({
        {"status bar", [] { OpenStatusWindow(); }},
        {"unit status board", [] { OpenUnitStatusWindow(); }},
        {"order of battle", [] { OpenOrderOfBattleWindow(); }},
        {"speed dialog", [] { BuildSpeedAltOrder(nullptr); }},
        {"rules of engagement", [] { OpenRulesOfEngagementDialog(); }},
        {"sensor dialog", [] { OpenSensorDialog(1, 0, 0); }},
        {"time compression", [] { OpenTimeCompressionDialog(); }},
        {"staff options", [] { ShowExecutiveOfficerDialog(); }},
        {"map colour legend", [] { OpenLegendDialog(37); }},
        {"tactical colour legend", [] { OpenLegendDialog(38); }},
        {"weather colour legend", [] { OpenLegendDialog(39); }},
        {"legend window", [] { OpenLegendWindow(); }},
        {"map preferences", [] { Map_Prefs(10); }},
        {"map colours", [] { ShowMapColorsDialog(); }},
        {"unit colours", [] { ShowUnitColorsDialog(); }},
        {"window colours", [] { ShowWindowColorsDialog(); }},
        {"window object colours", [] { ShowWindowObjectColorsDialog(); }},
        {"weather colours", [] { ShowWeatherColorsDialog(); }},
        {"threat zone types", [] { OpenThreatTypeDialog(); }},
        {"create mission", [] { OpenCreateMissionDialog(); }},
        {"edit missions", [] { OpenEditMissionWindow(0); }},
        {"platform display", [] { OpenPlatformDisplay(std::nullopt, sample::kCarrier); }},
        {"scenario description", [] { OpenScenarioText(2); }},
        {"side window", [] { OpenSideViewWindow(); }},
        {"about", [] { OpenAboutWindow(); }},
        {"memory statistics", [] { OpenCoreWindow(); }},
        {"help book", [] { CheckedWindow() = OpenHelpBook(); }},
        {"evaluation", [] { OpenBackEndWindow(false); }},
        {"pause", [] { OpenPauseWindow(); }},
        {"victory", [] { ShowPauseWindow(true); }},
        {"defeat", [] { ShowPauseWindow(false); }},
        {"group rename", [] {
             SetSelectedUnitId(sample::kSurfaceGroup);
             OpenNameOrNumberDialog(static_cast<UIW_WINDOW*>(nullptr), 1);
         }},
    });
}

// The Attack Dialog on Halyard beside the boat Blue's network reports: every row is drawn whole top to
// bottom. A row's label may run to 63 characters, past the 35 its box holds (the weapon boxes' "Weapon Not
// Capable : " rows): those are cut on the right, and only there.
TEST_F(GameLabels, TheAttackDialogsRowsAreWholeRowsHigh)
{
    StartAsBlue();
    if (HasFatalFailure()) return;
    Unit* halyard = CurrentWorld()->Units().Find(sample::kDestroyerNorth);
    const Unit* boat = CurrentWorld()->Units().Find(sample::kSubmarine);
    halyard->SetLocation(LatLonPoint(boat->location.latitude + 4096, boat->location.longitude));
    AttackEvent order;
    order.attackers = {sample::kDestroyerNorth};
    order.targets = {sample::kSubmarine};
    order.HandleEvent();
    Settle();
    AttackDialogWindow* dialog = ActiveAttackDialog();
    ASSERT_NE(dialog, nullptr) << "the boat is inside Halyard's reach";
    const std::vector<CutLabel> cut = CheckLabels(*dialog);
    for (const CutLabel& c : cut) {
        SCOPED_TRACE(Describe(c));
        EXPECT_GE(c.needed.top, c.allowed.top);
        EXPECT_LE(c.needed.bottom, c.allowed.bottom);
        EXPECT_GE(c.needed.left, c.allowed.left);
    }
    UI_EVENT redraw(UIEventCode::Redisplay);
    dialog->HandleEvent(redraw);
    SaveScreen("labels/attack dialog");
}

TEST_F(GameLabels, ServerAndClientWindows)
{
    // The server's bar, and the client's window menu with its chat entry.
    Menu_Bar::UseServerForm(+[] {});
    RebuildGameMenuBar();
    ExpectLabelsFit(Menu_Bar::Current(), "server's menu bar");
    Menu_Bar::UseServerForm(nullptr);
    Menu_Bar::UseChatWindowEntry(+[] {});
    RebuildGameMenuBar();
    ExpectLabelsFit(Menu_Bar::Current(), "client's menu bar");
    Menu_Bar::UseChatWindowEntry(nullptr);
    RebuildGameMenuBar();
    // The client's status bar, with the compression it asked for.
    LoadSample();
    if (HasFatalFailure()) return;
    SetStatusBarBuild(StatusBarBuild::Client);
    for (int asked : {0, 15, 300}) {
        SetRequestedCompressionSource([asked] { return asked; });
        CheckEach({{"client's status bar", [] { OpenStatusWindow(); }}});
    }
    SetRequestedCompressionSource(nullptr);
    SetStatusBarBuild(StatusBarBuild::Game);
    CheckEach({
        {"server status", [] { InterfaceWindowManager()->AddWindow(new ServerStatusWindow); }},
        {"chat", [] { InterfaceWindowManager()->AddWindow(new ChatWindow(640, 480, false)); }},
        {"lobby", [] { InterfaceWindowManager()->AddWindow(new SessionConfigurationWindow(640, 480)); }},
        {"notice", [] { InterfaceWindowManager()->AddWindow(new ModalNotifier(640, 480)); }},
    });
}
