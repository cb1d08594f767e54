// The client's windows on the memory display: the waiting notice kept in front of the lobby, one code
// at a time, and its Quit; the client's form of the about window.
#include <gtest/gtest.h>

#include "Arena/ScenarioHeader.h"
#include "MPLR/ClientProgram.h"
#include "MPLR/Lobby.h"
#include "MPLR/ModalNotifier.h"
#include "gameui/ApplicationClose.h"
#include "gameui/GameErrors.h"
#include "gameui/InfoWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/UserEventQueue.h"
#include "uikit/GlobalUILock.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIString.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {
class ClientWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        CreateWindowManager();
    }
    void TearDown() override
    {
        notifier::HideNotice(notifier::Codes().empty() ? 0 : notifier::Codes()[0]);
        lobby::CloseLobby();
        RunUserEvents();
        DestroyInterface();
    }
    MemoryGraphics library;
    ScriptedInputSource input;
};
}  // namespace

TEST_F(ClientWindowsTest, TheNotifierShowsOneCodeAndGoesWithIt)
{
    notifier::HideNotice(kNoticeReceivingScenario);  // no notifier: nothing happens
    EXPECT_EQ(notifier::Window(), nullptr);
    notifier::ShowNotice(kNoticeWaitingForSessionCreation);
    ModalNotifier* shown = notifier::Window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeWaitingForSessionCreation});
    notifier::ShowNotice(kNoticeReceivingScenario);  // replaces the first
    EXPECT_EQ(notifier::Window(), shown);
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeReceivingScenario});
    notifier::ShowNotice(9);  // not a code
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeReceivingScenario});
    notifier::HideNotice(kNoticeWaitingForSessionCreation);  // not the one shown
    EXPECT_EQ(notifier::Window(), shown);
    notifier::HideNotice(kNoticeReceivingScenario);
    EXPECT_EQ(notifier::Window(), nullptr);
    EXPECT_TRUE(notifier::Codes().empty());
    EXPECT_EQ(FindWindowById(InterfaceWindowManager(), ModalNotifier::kId), nullptr);
}

TEST_F(ClientWindowsTest, TheNotifierStaysInFrontOfTheLobbyAndQuitClosesItThenTheProgram)
{
    lobby::OpenLobby();  // the first opening shows "Waiting for Server to Respond"
    ModalNotifier* shown = notifier::Window();
    ASSERT_NE(shown, nullptr);
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    UIW_WINDOW* lobbyWindow = FindWindowById(windows, SessionConfigurationWindow::kId);
    ASSERT_NE(lobbyWindow, nullptr);
    {
        ThreadSafe ui(GlobalUILock());
        windows->AddWindow(lobbyWindow);  // the player clicks the lobby
    }
    EXPECT_EQ(windows->Front(), shown);

    shown->Quit();
    RunUserEvents();
    EXPECT_EQ(notifier::Window(), nullptr);
    EXPECT_EQ(FindWindowById(windows, ModalNotifier::kId), nullptr);
    bool exit = false;
    UI_EVENT e;
    while (InterfaceEventManager()->Get(e, kQueueNoWait) == 0)
        if (e.type == UIEventCode::Exit && e.rawCode == kApplicationCloseRawCode) exit = true;
    EXPECT_TRUE(exit);
}

TEST_F(ClientWindowsTest, TheClientsAboutWindowNamesItsMultiplayerVersionAndMovesItsButtonsDown)
{
    struct Shown {
        std::string multiplayerLine;
        int lineTop = -1, closeTop = -1, versionLeft = -1, lineLeft = -1;
    };
    auto open = [](bool client) {
        SetAboutShowsMultiplayerVersion(client);
        AboutWindow* about = OpenAboutWindow();
        Shown s;
        if (about == nullptr) return s;
        for (UI_WINDOW_OBJECT* o = about->First(); o; o = UIW_WINDOW::Next(o)) {
            if (auto* p = dynamic_cast<UIW_PROMPT*>(o)) {
                const std::string text = p->Text();
                if (text.rfind("Multiplayer Version:", 0) == 0) {
                    s.multiplayerLine = text;
                    s.lineTop = o->relativeRegion.top;
                    s.lineLeft = o->relativeRegion.left;
                }
                if (text.find("Version: ") != std::string::npos && text.rfind("Multiplayer", 0) != 0)
                    s.versionLeft = o->relativeRegion.left;
            }
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b != nullptr && b->GetText(true) == "Close")
                s.closeTop = o->relativeRegion.top;
        }
        {
            ThreadSafe ui(GlobalUILock());
            InterfaceWindowManager()->RemoveWindow(about);
            delete about;
        }
        return s;
    };
    const FormatVersion before = DefaultScenarioHeader().ProgramVersion();
    const std::string beforeText = DefaultScenarioHeader().ProgramVersionText();
    DefaultScenarioHeader().SetProgramVersion(ClientVersion(), ClientVersionText(ClientVersion()));
    const Shown game = open(false);
    const Shown client = open(true);
    SetAboutShowsMultiplayerVersion(false);
    DefaultScenarioHeader().SetProgramVersion(before, beforeText);

    EXPECT_EQ(game.multiplayerLine, "");
    EXPECT_EQ(client.multiplayerLine, "Multiplayer Version: Client 1.0.10");
    EXPECT_EQ(client.lineLeft, client.versionLeft);
    ASSERT_GE(game.closeTop, 0);
    EXPECT_GT(client.closeTop, game.closeTop);
    EXPECT_LT(client.lineTop, client.closeTop);
}
