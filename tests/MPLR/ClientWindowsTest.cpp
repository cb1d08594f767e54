// The client's windows on the memory display: the waiting notice kept in front of the lobby, one code
// at a time, and its Quit; the client's forms of the about window, of the custom difficulty dialog and
// of the way back to the start screen.
#include <gtest/gtest.h>

#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/ScenarioHeader.h"
#include "Arena/Session.h"
#include "MPLR/ClientProgram.h"
#include "MPLR/Lobby.h"
#include "MPLR/ModalNotifier.h"
#include "gameui/ApplicationClose.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "gameui/FrontEnd.h"
#include "gameui/FrontEndWindow.h"
#include "gameui/SidesWindow.h"
#include "gameui/StatusWindow.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "support/MpFakeNetwork.h"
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
// Each test gets a fresh interface built over an in-memory graphics library and a scripted input
// source, with a lobby run just begun. The tests drive windows directly and read back their state,
// so nothing needs a real screen or a player.
class ClientWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        CreateWindowManager();
        lobby::BeginRun();  // as a client run starts: the first opening shows notice 1
    }
    void TearDown() override
    {
        // A hide takes effect only for the code on show, so the current code is looked up first; 0
        // stands in when no notice is up.
        notifier::HideNotice(notifier::Codes().empty() ? 0 : notifier::Codes()[0]);
        lobby::CloseLobby();
        // Events still queued run here, while the window manager exists; DestroyInterface comes
        // last.
        RunUserEvents();
        DestroyInterface();
    }
    // Both are fixture members, so they outlive TearDown, which destroys the interface built on
    // them.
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
    // The same pointer shows that a second code reuses the open window instead of stacking another
    // over it.
    EXPECT_EQ(notifier::Window(), shown);
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeReceivingScenario});
    notifier::ShowNotice(9);  // not a code
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeReceivingScenario});
    // A hide that comes late, for a notice already replaced, must not take down its successor.
    notifier::HideNotice(kNoticeWaitingForSessionCreation);  // not the one shown
    EXPECT_EQ(notifier::Window(), shown);
    notifier::HideNotice(kNoticeReceivingScenario);
    EXPECT_EQ(notifier::Window(), nullptr);
    EXPECT_TRUE(notifier::Codes().empty());
    // A null Window() only shows that the notifier forgot its window; the lookup by id shows that
    // the manager let go of it too.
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
    // The lobby was added last and would otherwise be in front.
    EXPECT_EQ(windows->Front(), shown);

    shown->Quit();
    // The checks wait until the queued events have run, so they hold whether Quit acts at once or
    // through the queue.
    RunUserEvents();
    EXPECT_EQ(notifier::Window(), nullptr);
    EXPECT_EQ(FindWindowById(windows, ModalNotifier::kId), nullptr);
    bool exit = false;
    UI_EVENT e;
    // Get returns 0 for each event taken and, with no waiting, something else once the queue is
    // empty, which ends the loop. Other events are thrown away; the raw code tells the program's
    // close from any other Exit.
    while (InterfaceEventManager()->Get(e, kQueueNoWait) == 0)
        if (e.type == UIEventCode::Exit && e.rawCode == kApplicationCloseRawCode) exit = true;
    EXPECT_TRUE(exit);
}

TEST_F(ClientWindowsTest, TheClientsAboutWindowNamesItsMultiplayerVersionAndMovesItsButtonsDown)
{
    struct Shown {
        std::string multiplayerLine;
        // -1 means the control was not found, so a missing Close button fails the check on
        // closeTop instead of passing as a position.
        int lineTop = -1, closeTop = -1, versionLeft = -1, lineLeft = -1;
    };
    // Opens the about window in one of its two forms, notes where its texts and Close button lie,
    // and takes it down again. The flag is set before opening and stays set, so the caller must
    // put it back.
    auto open = [](bool client) {
        SetAboutShowsMultiplayerVersion(client);
        AboutWindow* about = OpenAboutWindow();
        Shown s;
        if (about == nullptr) return s;
        for (UI_WINDOW_OBJECT* o = about->First(); o; o = UIW_WINDOW::Next(o)) {
            if (auto* p = dynamic_cast<UIW_PROMPT*>(o)) {
                const std::string text = p->Text();
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test.
                if (text.rfind("Multiplayer Version:", 0) == 0) {
                    s.multiplayerLine = text;
                    s.lineTop = o->relativeRegion.top;
                    s.lineLeft = o->relativeRegion.left;
                }
                // The multiplayer line contains "Version: " as well. Without the second condition
                // it could supply versionLeft itself, and the alignment check would compare the
                // line with itself.
                if (text.find("Version: ") != std::string::npos && text.rfind("Multiplayer", 0) != 0)
                    s.versionLeft = o->relativeRegion.left;
            }
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b != nullptr && b->GetText(true) == "Close")
                s.closeTop = o->relativeRegion.top;
        }
        {
            ThreadSafe ui(GlobalUILock());
            // The window leaves the manager before it is deleted, so the manager is not left
            // holding a freed window.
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
    // The flag and the default header outlive this test, so both are restored before the first
    // check that could end it early.
    SetAboutShowsMultiplayerVersion(false);
    DefaultScenarioHeader().SetProgramVersion(before, beforeText);

    EXPECT_EQ(game.multiplayerLine, "");
    EXPECT_EQ(client.multiplayerLine, "Multiplayer Version: Client 1.0.10");
    EXPECT_EQ(client.lineLeft, client.versionLeft);
    ASSERT_GE(game.closeTop, 0);
    EXPECT_GT(client.closeTop, game.closeTop);
    EXPECT_LT(client.lineTop, client.closeTop);
}

TEST_F(ClientWindowsTest, TheClientsCustomDifficultyGivesLevelsFifteenSevenThreeOneOrNoneAndAlwaysMarksThemChosen)
{
    UseMultiplayerCustomDifficulty(true);
    Session session;
    SetCurrentSession(&session);
    // Each choice halves the range: 16 >> choice, less 1. Choice 0 gives 15, choice 2 gives 3 and
    // choice 4 gives 0.
    const std::uint16_t expected[] = {15, 7, 3, 1, 0};
    for (int choice = 0; choice < 5; ++choice) {
        SCOPED_TRACE(choice);
        session.realismLevel = 0x8000;  // unset: the dialog starts from the session's
        // Only bit 1 is set, so a ticked second box proves that the flags came from here. Both
        // values are set again on every pass because confirming changes them.
        Game().realismLevel = 0x02;
        DifficultyWindow* difficulty = OpenDifficultyWindow();
        ASSERT_NE(difficulty, nullptr);
        OpenCustomDifficultyDialog();
        auto* dialog = dynamic_cast<Dialog_Window*>(InterfaceWindowManager()->Front());
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->layout, 41u);
        EXPECT_EQ(OpenDialog()->title, "Custom Difficulty Settings MP");
        std::vector<Quillo_Radio_Button*> levels;
        std::vector<UIW_BUTTON*> boxes;
        // The controls come in dialog order, which makes the positions in the two lists
        // meaningful: levels by choice, boxes by flag. The tag decides which cast is valid.
        for (const auto& c : dialog->Controls()) {
            if (c.tag == kTagRadio) levels.push_back(static_cast<Quillo_Radio_Button*>(c.object));
            if (c.tag == kTagCheck) boxes.push_back(static_cast<UIW_BUTTON*>(c.object));
        }
        ASSERT_EQ(levels.size(), 5u);
        // No real-time box: the five realism flags and the last box.
        ASSERT_EQ(boxes.size(), 6u);
        EXPECT_TRUE(boxes[1]->statusFlags & WOS_SELECTED) << "flag bit 1 from the program's flags";
        levels[static_cast<std::size_t>(choice)]->Select();
        UI_EVENT select(UIEventCode::Select);
        boxes[2]->HandleEvent(select);  // bit 4 on
        // The custom dialog lies over the difficulty window, so it is confirmed first; the results
        // are read only after both.
        ASSERT_TRUE(ConfirmOpenDialog());
        difficulty->Confirm();
        // For choice 1 the session holds 7 | 0x100 = 0x107. The program's flags start at 0x02 and
        // gain 0x10 from the third box, giving 0x12 for every choice.
        EXPECT_EQ(session.realismLevel.Get(), expected[choice] | 0x100) << "chosen custom settings";
        EXPECT_EQ(Game().realismLevel, 0x12);
        RunUserEvents();
    }
    // The session is local to this test, so the global pointer to it is cleared before it goes out
    // of scope.
    SetCurrentSession(nullptr);
    UseMultiplayerCustomDifficulty(false);
    Game().realismLevel = 0;
}

TEST_F(ClientWindowsTest, WhereTheGameOpensItsStartScreenTheClientOpensTheLobby)
{
    // OpenFrontEnd goes through a replaceable opener. With the lobby's in place, the lobby appears
    // and no start screen is created; a null opener undoes this at the end.
    SetFrontEndOpener(lobby::OpenLobby);
    OpenFrontEnd();  // as the results' continue does
    EXPECT_NE(FindWindowById(InterfaceWindowManager(), SessionConfigurationWindow::kId), nullptr);
    EXPECT_EQ(CurrentFrontEnd(), nullptr);
    SetFrontEndOpener(nullptr);
}

TEST_F(ClientWindowsTest, TheStatusBarShowsTheCompressionThisPlayerAskedForByTheCompressionLinesRules)
{
    // The queue keeps a plain pointer to this network, so the network is declared first and
    // outlives it.
    mptest::FakeNetwork net;
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = "1";
    settings.network = &net;
    auto queue = std::make_unique<MessageQueue>(settings);
    SetStatusBarBuild(StatusBarBuild::Client);
    SetRequestedCompressionSource(ClientRequestedCompression);
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    struct Row {
        std::uint16_t asked;
        const char* shown;
    };
    // The request is not shown as the raw number: 7 reads "5", and 120 reads "2" with its unit in
    // a separate text.
    for (const Row row : {Row{0, "0"}, Row{7, "5"}, Row{120, "2"}}) {
        SCOPED_TRACE(row.asked);
        ClientData own;
        own.name = "Bob";
        own.requestedCompression = row.asked;
        own.programVersion = FormatVersion(1, 0, 10, 0);
        // The player is announced before the status that carries his request. On the later rows
        // Bob is already known, and the repeated announcement must not keep the new value from
        // arriving.
        net.Deliver("Bob", mptest::Envelope("Hub", 0, MsgNewPlayer("Bob")), "default");
        net.Deliver("Bob", mptest::Envelope("Hub", 0, MsgClientStatusChange(own)), "default");
        // Stops when no message is left; the limit of 20 keeps a queue that never empties from
        // hanging the test.
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
        ASSERT_EQ(ClientRequestedCompression(), row.asked);
        ClockRecord clock;
        // The clock gets the same value as the request, so the bar's two readings must agree in
        // both number and unit.
        clock.compression = static_cast<std::int16_t>(row.asked);
        bar->ShowClock(clock);
        EXPECT_EQ(bar->RequestedText(), row.shown);
        EXPECT_EQ(bar->RequestedText(), bar->CompressionText());
        EXPECT_EQ(bar->RequestedUnitText(), bar->UnitText());
    }
    SetStatusBarBuild(StatusBarBuild::Game);
    // The source is taken back before the queue goes, so the bar cannot ask for a compression that
    // came through a destroyed queue.
    SetRequestedCompressionSource(nullptr);
    queue.reset();
}
