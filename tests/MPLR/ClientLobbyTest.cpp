// The lobby window on the memory display, driven as a player drives it (its buttons and entries
// selected, keys typed into it), for a session's controller and for a member: what each page shows,
// what the choices send, side assignment, the new-session entry, and the lobby of a lost connection.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Arena/CurrentSession.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "common/DialogSpec.h"
#include "gameui/DialogWindow.h"
#include "common/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ListWidgets.h"
#include "gameui/SidesWindow.h"
#include "gameui/UserEventQueue.h"
#include "support/MpFakeNetwork.h"
#include "support/MpTestServer.h"
#include "uikit/GlobalUILock.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

using mptest::Envelope;
using Widget = SessionConfigurationWindow::Widget;

namespace {

// Carries the program's own version, so the version of these players agrees with that of the
// client under test.
ClientData Record(const std::string& name, std::uint32_t session, std::uint32_t status, std::uint16_t side = 0)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.sideId = side;
    d.programVersion = mplr::OwnProgramVersion();
    return d;
}

// One battleset under key 3, with a description that the lobby shows when the entry is selected.
// Its scenarios 0 and 1 are "First" and "Second", the labels the tests click.
BattlesetInfoList Catalogue()
{
    BattlesetInfoList list;
    BattlesetInfo b;
    b.displayName = "North Sea";
    b.description = "Cold water";
    b.scenarios.entries[0] = ScenarioInfo{"first.scn", "First", "one"};
    b.scenarios.entries[1] = ScenarioInfo{"second.scn", "Second", "two"};
    list.entries[3] = b;
    return list;
}

// A button reduced to what can be compared: its label and the command it gives. The default value
// stands for a button that is not on the page, which is also what Button returns for a missing
// one.
struct ButtonShown {
    std::string text;  // empty: removed
    int value = 0;
    bool operator==(const ButtonShown&) const = default;
};
// Lets the test library print label and command when two buttons differ.
std::ostream& operator<<(std::ostream& o, const ButtonShown& b) { return o << '"' << b.text << "\" " << b.value; }

// Clicks and keys are handed to the lobby's objects as events, without the scripted input. The
// queue is not made in SetUp, since one test connects its queue to a server over a real socket.
class ClientLobbyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        CreateWindowManager();
        lobby::BeginRun();  // as a client run starts: the first opening shows notice 1
    }
    // Needs the display and window manager from SetUp, because opening the lobby creates its
    // window. The notices raised by the opening are hidden, so later checks of Codes() see the
    // ones a test causes.
    void MakeQueue()
    {
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        lobby::OpenLobby();
        for (std::uint32_t code : notifier::Codes()) notifier::HideNotice(code);
    }
    // The lobby goes first and the interface last, because events left by the closing still run in
    // between. Some tests also call it between rows, and it works without a queue.
    void TearDown() override
    {
        for (std::uint32_t code : notifier::Codes()) notifier::HideNotice(code);
        lobby::CloseLobby();
        RunUserEvents();
        lobby::SetDisconnected(false);  // the lobby outlives the queue of a test
        // Cancels the dialogs one after another and gives up at one that refuses, so the loop
        // always ends.
        while (OpenDialog() != nullptr && CancelOpenDialog()) {
        }
        CloseCurrentSession();
        queue.reset();
        DestroyInterface();
    }
    void Server(const MessageBase& m) { net.Deliver("Bob", Envelope("Hub", 0, m)); }
    // Network messages can post events to the lobby, and events can lead to more messages, so both
    // are worked off in turn until neither has anything left, for at most 20 rounds.
    void Pump()
    {
        for (int i = 0; i < 20; ++i) {
            const bool any = queue->ProcessNetworkMessages();
            // Called before the test below, so events are handled even in a round where no message
            // came.
            const bool events = Events();
            if (!any && !events) break;
        }
    }
    /// The logical events posted to the lobby reach it, as the main loop hands them on.
    bool Events()
    {
        bool any = false;
        UI_EVENT e;
        // Get returns 0 as long as it delivers an event, and doesn't wait for one.
        while (InterfaceEventManager()->Get(e, kQueueNoWait) == 0) {
            any = true;
            // The window is looked up again for each event, because handling the one before may
            // have closed the lobby.
            if (SessionConfigurationWindow* w = lobby::Window()) {
                ThreadSafe ui(GlobalUILock());
                w->HandleEvent(e);
            }
        }
        // These run after the lock is released, and they don't count as work in the result.
        RunUserEvents();
        return any;
    }
    /// Bob (controller or member) and Ann in session Alpha, the catalogue known.
    void Meet(bool controller)
    {
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        Server(MsgNewPlayer("Ann"));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        // Exactly one of the two is the controller, 0x11; the other is a member without a side,
        // 0x10. Messages sent while meeting are kept, so a test that counts them calls TakeSent
        // first.
        Server(MsgClientStatusChange(Record("Ann", 1, controller ? 0x10u : 0x11u)));
        Server(MsgClientStatusChange(Record("Bob", 1, controller ? 0x11u : 0x10u)));
        Server(MsgBattlesetList(Catalogue()));
        Pump();
    }
    // Needs an open lobby. The window is fetched anew at each call, so tests don't hold on to one
    // that has been closed or built again.
    SessionConfigurationWindow& Lobby()
    {
        SessionConfigurationWindow* w = lobby::Window();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    ButtonShown Button(Widget id)
    {
        auto* b = dynamic_cast<UIW_BUTTON*>(Lobby().Child(id));
        // A page without this button gives the same value as the empty entry in the tables.
        if (b == nullptr) return {};
        std::string text = b->GetText();  // the kit keeps the hot key as '&'
        // The labels come back with '~' as the lobby writes them, so the tables can use the
        // lobby's own spelling.
        std::replace(text.begin(), text.end(), '&', '~');
        return {text, b->value};
    }
    std::string Caption(Widget id)
    {
        auto* p = dynamic_cast<UIW_PROMPT*>(Lobby().Child(id));
        // A missing caption and an empty one both give an empty string.
        return p != nullptr ? p->Text() : "";
    }
    /// The entries of a list as drawn: labels, "*" after a marked one.
    std::vector<std::string> Entries(Widget id)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<UIW_VT_LIST*>(Lobby().Child(id));
        // A missing list reads as an empty one. Where the difference matters, the tests look at
        // Child as well.
        if (list == nullptr) return out;
        for (UI_WINDOW_OBJECT* o = list->First(); o != nullptr; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<DataButton*>(o))
                out.push_back(b->GetText() + std::string((b->objectFlags & WOF_BORDER) != 0 ? "*" : ""));
        return out;
    }
    /// Selects an entry of a list by its label, or a button, as a click does.
    void Select(Widget listId, const std::string& label)
    {
        // The label must match the whole text shown, such as "Ann : SPECTATOR", but without the
        // "*" that Entries adds. The first match is taken.
        auto* list = dynamic_cast<UIW_VT_LIST*>(Lobby().Child(listId));
        ASSERT_NE(list, nullptr) << label;
        for (UI_WINDOW_OBJECT* o = list->First(); o != nullptr; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<DataButton*>(o); b != nullptr && b->GetText() == label) {
                // Clicked, the list becomes the lobby's current object.
                {
                    // The lock is held for this step alone and released before Select takes it
                    // again for the click.
                    ThreadSafe ui(GlobalUILock());
                    Lobby().AddObject(list);
                }
                // Leaves the loop at once, since the selection may rebuild the list and with it
                // the entry the loop stands on.
                return Select(b);
            }
        ADD_FAILURE() << "no entry " << label;
    }
    void Select(UI_WINDOW_OBJECT* o)
    {
        {
            // The lock covers the event but not the pump that follows, which takes it itself
            // whenever it hands an event to the lobby.
            ThreadSafe ui(GlobalUILock());
            UI_EVENT select(UIEventCode::Select);
            o->HandleEvent(select);
        }
        Pump();
    }
    // Fails if the page has no such button, so it also shows that the button is there. The result
    // of the click has been handled when it returns.
    void Press(Widget button)
    {
        UI_WINDOW_OBJECT* b = Lobby().Child(button);
        ASSERT_NE(b, nullptr) << button;
        Select(b);
    }
    // The key goes to the lobby as a whole, which passes it on according to its current object.
    // Tests that care make the chat line or a list current first.
    void Key(int rawCode)
    {
        {
            ThreadSafe ui(GlobalUILock());
            UI_EVENT key(UIEventCode::Keyboard, rawCode);
            Lobby().HandleEvent(key);
        }
        Pump();
    }
    /// What the client sent of one type since the last look.
    std::vector<mptest::Sent> Sent(std::uint32_t type)
    {
        std::vector<mptest::Sent> out;
        // The record is emptied whatever the type, so messages of other types are lost. To look at
        // two types after one action, a test has to take the record once.
        for (mptest::Sent& s : net.TakeSent())
            if (s.type == type) out.push_back(std::move(s));
        return out;
    }
    MemoryGraphics library;
    ScriptedInputSource input;
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

// Raw codes for Key, which are not the numbers that the scripted input uses.
constexpr int kEscape = 0x011B, kEnter = 0x1C0D;

}  // namespace

// GCC 12 at -O3 takes the table's strings for unset where the rows copy `none`; they are set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
TEST_F(ClientLobbyTest, EachPageShowsItsCaptionsButtonsAndListsForTheControllerAndAMember)
{
    // One row for each page and role. Expected buttons are compared by label and command, lists by
    // their entries in the order drawn.
    struct Case {
        const char* what;
        bool controller;
        LobbyPage page;
        const char *firstCaption, *secondCaption;
        ButtonShown left, middle, right;
        // The entries of the upper list and of the second one, which is the sessions on the first
        // page and the sides elsewhere. The sessions row leaves its first list empty, because its
        // players are checked while the page is being set up.
        std::vector<std::string> first, second;
    };
    const ButtonShown none;
    // A member has just the right button on the pages within a session. "Second*" is marked in the
    // member's row because the server chose scenario 1, while the controller has not chosen one
    // yet.
    const Case cases[] = {
        {"sessions", false, LobbyPage::Sessions, "Lobby", "", {"Create ~Session", 20013}, {"~Join Session", 20014},
         {"~Cancel", 20002}, {}, {"Alpha (Open)"}},
        {"battlesets, controller", true, LobbyPage::Battlesets, "Battlesets", "Description", {"~Select Battleset", 20001},
         {"~Difficulty", 20005}, {"~Lobby", 20015}, {"North Sea"}, {}},
        {"battlesets, member", false, LobbyPage::Battlesets, "Battlesets", "Description", none, none, {"~Lobby", 20015},
         {"North Sea"}, {}},
        {"scenarios, controller", true, LobbyPage::Scenarios, "Scenarios", "Description", {"~Select Scenario", 20008},
         {"~Difficulty", 20005}, {"Select ~Battleset", 20010}, {"First", "Second"}, {}},
        {"scenarios, member", false, LobbyPage::Scenarios, "Scenarios", "Description", none, none, {"~Lobby", 20015},
         {"First", "Second*"}, {}},
        {"sides, controller", true, LobbyPage::Sides, "Players", "Sides", {"Begin Scenario", 20009}, none,
         {"Select ~Scenario", 20011}, {"Ann : SPECTATOR", "Bob : SPECTATOR"}, {"Blue", "Red"}},
        {"sides, member", false, LobbyPage::Sides, "Players", "Sides", none, none, {"~Lobby", 20015},
         {"Ann : SPECTATOR", "Bob : SPECTATOR"}, {"Blue", "Red"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        MakeQueue();
        // Bob gets no record with a session here, so the lobby stays on its first page; Meet would
        // take it on to the battlesets.
        if (c.page == LobbyPage::Sessions) {
            Server(MsgNewPlayer("Hub"));
            Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
            Server(MsgNewPlayer("Bob"));
            Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
            Pump();
            EXPECT_EQ(Lobby().Title(), "Connected To Server : Hub as Bob");
            EXPECT_EQ(Entries(Widget::kFirstList), std::vector<std::string>{"Bob"});
        } else {
            Meet(c.controller);
        }
        // The comparison relies on the order of the pages: the sides come after the scenarios, so
        // their rows pass through this step too.
        if (c.page >= LobbyPage::Scenarios) {
            if (c.controller) {
                // The controller gets on by clicking, the member by the server's messages. Both
                // have to end on the same page.
                Select(Widget::kFirstList, "North Sea");
                Press(Widget::kLeftButton);
            } else {
                Server(MsgSelectBattleset(3));
                // Not confirmed, so the member stops at the scenarios; a confirmed choice would
                // lead to the sides.
                Server(MsgSelectScenario(1, 0));
                Pump();
            }
        }
        if (c.page == LobbyPage::Sides) {
            if (c.controller) {
                Select(Widget::kFirstList, "Second");
                Press(Widget::kLeftButton);
                // The controller has confirmed the scenario and waits for its sides; the message
                // below ends the wait and turns the page.
                EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeWaitingForServer});
            }
            MsgScenarioSides sides;
            sides.sides = {{1, "Blue"}, {2, "Red"}};
            Server(sides);
            Pump();
            EXPECT_TRUE(notifier::Codes().empty());
        }
        EXPECT_EQ(lobby::Page(), c.page);
        EXPECT_EQ(Caption(Widget::kFirstCaption), c.firstCaption);
        EXPECT_EQ(Caption(Widget::kSecondCaption), c.secondCaption);
        EXPECT_EQ(Button(Widget::kLeftButton), c.left);
        EXPECT_EQ(Button(Widget::kMiddleButton), c.middle);
        EXPECT_EQ(Button(Widget::kRightButton), c.right);
        if (c.page != LobbyPage::Sessions) {
            EXPECT_EQ(Entries(Widget::kFirstList), c.first);
        }
        // The two lists are different objects. On the battleset and scenario pages there is no
        // sides list, which reads as the empty list in the table.
        const Widget second = c.page == LobbyPage::Sessions ? Widget::kSessionsList : Widget::kSidesList;
        EXPECT_EQ(Entries(second), c.second);
        const bool sessions = c.page == LobbyPage::Sessions;
        // An empty list and a missing one look the same in Entries, so the presence of the lists
        // is checked separately.
        EXPECT_EQ(Lobby().Child(Widget::kSessionsList) != nullptr, sessions);
        EXPECT_EQ(Lobby().Child(Widget::kMembersList) != nullptr, sessions);
        EXPECT_EQ(Lobby().Child(Widget::kSidesList) != nullptr, c.page == LobbyPage::Sides);
        EXPECT_EQ(Lobby().Child(Widget::kDescription) != nullptr, c.page == LobbyPage::Battlesets || c.page == LobbyPage::Scenarios);
        EXPECT_NE(Lobby().Child(Widget::kChatLine), nullptr);
    }
}
#pragma GCC diagnostic pop

// The controller's steps are checked by the messages they send: 32 for a battleset and 42 for
// leaving the session. A member then does the same click without effect, and what remains to him
// is the chat line.
TEST_F(ClientLobbyTest, TheControllersChoicesGoToTheServerAndAMembersClicksChangeNothing)
{
    MakeQueue();
    Meet(true);
    net.TakeSent();
    Select(Widget::kFirstList, "North Sea");
    EXPECT_EQ(Entries(Widget::kFirstList), std::vector<std::string>{"North Sea*"});
    EXPECT_EQ(lobby::Description(), "Cold water");
    EXPECT_EQ(Sent(32).size(), 1u);
    Select(Widget::kFirstList, "North Sea");  // chosen already: nothing again
    EXPECT_TRUE(Sent(32).empty());
    Key(kEnter);  // outside the chat line: the left button's command
    EXPECT_EQ(lobby::Page(), LobbyPage::Scenarios);
    // The button sends the choice again, although selecting the entry has sent it once already.
    EXPECT_EQ(Sent(32).size(), 1u);
    Key(kEscape);  // "Select ~Battleset"
    EXPECT_EQ(lobby::Page(), LobbyPage::Battlesets);
    Key(kEscape);  // "~Lobby" is the button callback's alone
    EXPECT_EQ(lobby::Page(), LobbyPage::Battlesets);
    // Neither Escape sent a message to leave the session; the one that did nothing on the
    // battleset page is the case that matters.
    EXPECT_TRUE(Sent(42).empty());
    Press(Widget::kRightButton);  // leaves the session
    EXPECT_EQ(lobby::Page(), LobbyPage::Sessions);
    EXPECT_EQ(Sent(42).size(), 1u);

    // A member: choosing an entry neither marks it nor sends.
    TearDown();
    // The second half needs Bob in another role, so the lobby and the queue are built again.
    SetUp();
    MakeQueue();
    Meet(false);
    net.TakeSent();
    auto* line = dynamic_cast<UIW_STRING*>(Lobby().Child(Widget::kChatLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Lobby().Current(), line);  // a member's lobby keeps the chat line current
    Select(Widget::kFirstList, "North Sea");
    EXPECT_EQ(Entries(Widget::kFirstList), std::vector<std::string>{"North Sea"});
    // Looks at all types, so a member's click may not send anything whatever.
    EXPECT_TRUE(net.TakeSent().empty());
    // The chat line: Enter sends it to everyone, as a chat line goes (the player's name first, so the
    // server passes it on), and empties it.
    {
        ThreadSafe ui(GlobalUILock());
        // Enter depends on the current object: here it sends the line, while with another object
        // current it gives the left button's command.
        Lobby().AddObject(line);
    }
    line->SetText(-1, "hello all");
    Key(kEnter);
    const auto chat = Sent(2);
    ASSERT_EQ(chat.size(), 1u);
    MsgChat m;
    ByteReader r(chat[0].body);
    m.Read(r);
    EXPECT_EQ(m.recipientSide, 0);
    // The NUL is added as a string of one character, since a literal would end at it.
    EXPECT_EQ(m.text, MessageQueue::Get()->OwnName() + " (all) : hello all\n" + std::string(1, '\0'));
    EXPECT_EQ(Lobby().ChatLineText(), "");
    Key(kEnter);  // an empty line goes too
    const auto empty = Sent(2);
    ASSERT_EQ(empty.size(), 1u);
    ByteReader er(empty[0].body);
    m.Read(er);
    EXPECT_EQ(m.text, MessageQueue::Get()->OwnName() + " (all) : \n" + std::string(1, '\0'));
}

// Bob is the controller and gives out the sides. The messages of type 4 show that a side is taken
// from one player before another gets it, and that laying out the page again gives nothing back.
TEST_F(ClientLobbyTest, ASideHoldsOnePlayerAndARefreshKeepsTheSidesUntilTheControllerGoesBack)
{
    MakeQueue();
    Meet(true);
    Select(Widget::kFirstList, "North Sea");
    Press(Widget::kLeftButton);
    Select(Widget::kFirstList, "Second");
    Press(Widget::kLeftButton);
    MsgScenarioSides sides;
    sides.sides = {{1, "Blue"}, {2, "Red"}};
    Server(sides);
    Pump();
    net.TakeSent();
    // A player is chosen first, then the side for him; the label in the player list changes at
    // once.
    Select(Widget::kFirstList, "Ann : SPECTATOR");
    Select(Widget::kSidesList, "Blue");
    EXPECT_EQ(Entries(Widget::kFirstList), (std::vector<std::string>{"Ann : Blue*", "Bob : SPECTATOR"}));
    EXPECT_EQ(Sent(4).size(), 1u);
    // Blue to Bob: Ann gives it up first.
    Select(Widget::kFirstList, "Bob : SPECTATOR");
    Select(Widget::kSidesList, "Blue");
    EXPECT_EQ(Entries(Widget::kFirstList), (std::vector<std::string>{"Ann : SPECTATOR", "Bob : Blue*"}));
    // Taken once and kept, because the number and the order of the messages are both checked.
    const auto changes = Sent(4);
    ASSERT_EQ(changes.size(), 2u);
    MsgClientStatusChange first;
    ByteReader r(changes[0].body);
    first.Read(r);
    // Ann's release comes first, so the server never sees two players on Blue. The second message
    // is Bob's.
    EXPECT_EQ(first.record.name, "Ann");
    EXPECT_EQ(first.record.sideId, 0);
    // The page laid out again (the controller's mode told again) keeps every side.
    Server(MsgClientControllerMode(true));
    Pump();
    EXPECT_EQ(lobby::Page(), LobbyPage::Sides);
    // The marks are gone with the old lists, but Bob still has Blue.
    EXPECT_EQ(Entries(Widget::kFirstList), (std::vector<std::string>{"Ann : SPECTATOR", "Bob : Blue"}));
    EXPECT_EQ(Entries(Widget::kSidesList), (std::vector<std::string>{"Blue", "Red"}));
    std::size_t resets = 0;
    for (const mptest::Sent& s : Sent(4)) {
        MsgClientStatusChange m;
        ByteReader br(s.body);
        m.Read(br);
        // Bob's own record with side 1 may be sent again; any other status change would mean that
        // a side was altered.
        if (m.record.name != "Bob" || m.record.sideId != 1) ++resets;
    }
    EXPECT_EQ(resets, 0u);
    // Back to the scenarios: Bob's side goes.
    Press(Widget::kRightButton);
    EXPECT_EQ(lobby::Page(), LobbyPage::Scenarios);
    const auto back = Sent(4);
    // One message is enough, since Ann holds no side that she could give up.
    ASSERT_EQ(back.size(), 1u);
    MsgClientStatusChange m;
    ByteReader br(back[0].body);
    m.Read(br);
    EXPECT_EQ(m.record.name, "Bob");
    EXPECT_EQ(m.record.sideId, 0);
}

// Follows the choice through two windows into the message that begins the game: the custom dialog
// over the difficulty window, both opened from the scenarios page, and then Begin Scenario on the
// sides page.
TEST_F(ClientLobbyTest, TheCustomDifficultyChosenFromTheLobbyGoesWithBeginScenario)
{
    // A global switch, turned off again at the end so that other tests keep their usual difficulty
    // window.
    UseMultiplayerCustomDifficulty(true);
    struct Case {
        int choice;  // of the dialog's five levels
        // What the begin message must carry for that level: 0x107 for index 1, 0x100 for index 4.
        std::uint16_t sent;
    };
    for (const Case c : {Case{1, 0x107}, Case{4, 0x100}}) {
        SCOPED_TRACE(c.choice);
        MakeQueue();
        Meet(true);
        Select(Widget::kFirstList, "North Sea");
        Press(Widget::kLeftButton);
        ASSERT_EQ(lobby::Page(), LobbyPage::Scenarios);
        ASSERT_EQ(Button(Widget::kMiddleButton), (ButtonShown{"~Difficulty", kLobbyDifficulty}));
        Press(Widget::kMiddleButton);
        auto* difficulty = dynamic_cast<DifficultyWindow*>(InterfaceWindowManager()->Front());
        ASSERT_NE(difficulty, nullptr);
        // Finds a plain button by its command. Radio buttons are passed over, as they could match
        // by value without being the button that is meant.
        const auto press = [&](int value) {
            for (UI_WINDOW_OBJECT* o = difficulty->First(); o != nullptr; o = UIW_WINDOW::Next(o))
                if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b != nullptr && dynamic_cast<Quillo_Radio_Button*>(o) == nullptr && b->value == value)
                    return Select(b);
            ADD_FAILURE() << "no button " << value;
        };
        press(DifficultyWindow::kCustom);
        ASSERT_NE(OpenDialog(), nullptr);
        EXPECT_EQ(OpenDialog()->title, "Custom Difficulty Settings MP");
        auto* dialog = dynamic_cast<Dialog_Window*>(InterfaceWindowManager()->Front());
        ASSERT_NE(dialog, nullptr);
        std::vector<Quillo_Radio_Button*> levels;
        // The dialog's controls are tagged by kind, and the tag is what permits the cast to a
        // radio button. The order in the dialog gives the index used as the choice.
        for (const auto& control : dialog->Controls())
            if (control.tag == kTagRadio) levels.push_back(static_cast<Quillo_Radio_Button*>(control.object));
        ASSERT_EQ(levels.size(), 5u);
        levels[static_cast<std::size_t>(c.choice)]->Select();
        ASSERT_TRUE(ConfirmOpenDialog());
        // The dialog is confirmed first and the window below it after that; both have to be closed
        // before the lobby is used again.
        press(DifficultyWindow::kOk);
        EXPECT_EQ(dynamic_cast<DifficultyWindow*>(InterfaceWindowManager()->Front()), nullptr);

        Select(Widget::kFirstList, "Second");
        Press(Widget::kLeftButton);
        MsgScenarioSides sides;
        sides.sides = {{1, "Blue"}, {2, "Red"}};
        Server(sides);
        Pump();
        ASSERT_EQ(lobby::Page(), LobbyPage::Sides);
        net.TakeSent();
        // Nobody has a side yet (a double click on Select Scenario lands here): Begin is refused, and
        // the lobby says why.
        Press(Widget::kLeftButton);  // "Begin Scenario"
        // The refusal sends nothing and leaves the lobby open, so the controller can still give
        // out sides.
        EXPECT_TRUE(Sent(29).empty());
        EXPECT_TRUE(lobby::IsOpen());
        const auto lines = lobby::ChatLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Give the players their sides before the game begins."), lines.end());
        // A side for Bob from the server is all that was lacking; the same button now begins the
        // game.
        Server(MsgClientStatusChange(Record("Bob", 1, 0x01, 1)));
        Pump();
        net.TakeSent();
        Press(Widget::kLeftButton);  // "Begin Scenario"
        const auto begun = Sent(29);
        ASSERT_EQ(begun.size(), 1u);
        MsgBeginScenario m;
        ByteReader r(begun[0].body);
        m.Read(r);
        EXPECT_EQ(m.Difficulty(), c.sent);
        EXPECT_FALSE(lobby::IsOpen());  // the controller's lobby closes at once
        // Done at the end of the row, not at its start, so the fixture's own TearDown finds a
        // fresh display and no queue after the last one.
        TearDown();
        SetUp();
    }
    UseMultiplayerCustomDifficulty(false);
}

// Bob is in no session, so the lobby is on its first page. The test names a new session in its
// dialog, then tries to join one that the server has closed and opened again.
TEST_F(ClientLobbyTest, ANewSessionIsNamedInItsEntryAndAClosedSessionIsNotJoined)
{
    MakeQueue();
    Server(MsgNewPlayer("Hub"));
    Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
    Server(MsgNewPlayer("Bob"));
    Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
    Pump();
    net.TakeSent();
    // Enter outside the chat line: "Create ~Session" is the button callback's alone. Escape asks to exit.
    {
        ThreadSafe ui(GlobalUILock());
        // With the chat line current, Enter would send a line. The sessions list is made current
        // to try the key outside it.
        Lobby().AddObject(Lobby().Child(Widget::kSessionsList));
    }
    Key(kEnter);
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_TRUE(net.TakeSent().empty());
    Key(kEscape);
    ASSERT_NE(OpenDialog(), nullptr);
    EXPECT_EQ(OpenDialog()->title, "Exit Orvanel3");
    ASSERT_TRUE(CancelOpenDialog());
    Press(Widget::kLeftButton);
    // The dialog stays open and is filled in through this pointer, which is not used after it has
    // been confirmed.
    DialogSpec* entry = OpenDialog();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "Enter Name for New Session");
    ASSERT_EQ(entry->strings.size(), 1u);
    EXPECT_EQ(entry->strings[0].size, 132u);  // 131 characters
    EXPECT_EQ(entry->strings[0].text, "");
    EXPECT_TRUE(lobby::NewSessionDialogOpen());
    Press(Widget::kLeftButton);  // open already: no second one
    // The name is put into the dialog's data and, where a window shows it, into the field as well,
    // so both agree when the dialog is confirmed.
    entry->strings[0].text = "Beta";
    // Typed into the dialog's field when it has a window.
    if (UIW_WINDOW* front = InterfaceWindowManager()->Front(); front != nullptr && front != lobby::Window())
        for (UI_WINDOW_OBJECT* o = front->First(); o != nullptr; o = UIW_WINDOW::Next(o))
            if (auto* field = dynamic_cast<UIW_STRING*>(o)) field->SetText(-1, "Beta");
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(OpenDialog(), nullptr);
    // Confirming sends the request and puts up a notice until the server answers.
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeWaitingForSessionCreation});
    const auto made = Sent(41);
    ASSERT_EQ(made.size(), 1u);
    MsgCreateSession m;
    ByteReader r(made[0].body);
    m.Read(r);
    EXPECT_EQ(m.sessionName, "Beta");
    EXPECT_EQ(m.creator, "Bob");
    // No answer comes from the fake network, so the notice is taken away by hand.
    notifier::HideNotice(kNoticeWaitingForSessionCreation);

    Select(Widget::kSessionsList, "Alpha (Open)");
    EXPECT_EQ(Entries(Widget::kSessionsList), std::vector<std::string>{"Alpha (Open)*"});
    // The last number is the session's state: 1 is shown as open, 4 as closed. The update also
    // takes away the mark, so a session chosen while it was open must be chosen again.
    Server(MsgSessionInfo(SessionInfo{1, "Alpha", 4}));
    Pump();
    EXPECT_EQ(Entries(Widget::kSessionsList), std::vector<std::string>{"Alpha (Closed)"});
    Select(Widget::kSessionsList, "Alpha (Closed)");
    Press(Widget::kMiddleButton);
    // Join was pressed with the closed session selected, and no status change went out. The same
    // two clicks send one after it has opened again.
    EXPECT_TRUE(Sent(42).empty());
    Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
    Pump();
    Select(Widget::kSessionsList, "Alpha (Open)");
    Press(Widget::kMiddleButton);
    EXPECT_EQ(Sent(42).size(), 1u);
}

// Runs over a real socket, because reconnecting needs a server that drops the client and accepts
// it again. The lobby has to forget the old players and fill its list from what the server sends
// next.
TEST_F(ClientLobbyTest, ADisconnectedLobbyOffersReconnectAloneAndIsBuiltAgainFromTheNewRoster)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    MessageQueue::Settings s;
    s.ownName = "Bob";
    s.host = "127.0.0.1";
    s.port = std::to_string(hub.Port());
    // Making the queue connects to the server, and this thread is needed to accept the connection,
    // so the two run side by side. The queue is not touched until the thread has been joined.
    std::thread connecting([&] { queue = std::make_unique<MessageQueue>(s); });
    ASSERT_TRUE(hub.Accept());
    connecting.join();
    lobby::OpenLobby();
    for (std::uint32_t code : notifier::Codes()) notifier::HideNotice(code);
    // Sends the names and pumps until the lobby lists two players. Data arrives at its own pace
    // over a socket, hence the waiting in steps of 50 ms with 30 seconds as the limit; after that
    // the checks of the list fail.
    const auto roster = [&](const std::string& other) {
        hub.Send(MsgNewPlayer("Hub"));
        hub.Send(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        hub.Send(MsgNewPlayer("Bob"));
        hub.Send(MsgNewPlayer(other));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && lobby::Rows(lobby::List::First).size() < 2) {
            queue->WaitForArrivals(50);
            Pump();
        }
    };
    roster("Ann");
    EXPECT_EQ(Entries(Widget::kFirstList), (std::vector<std::string>{"Bob", "Ann"}));  // as they came
    hub.Drop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Until the pump has told the lobby (the connection is marked gone before that).
    while (std::chrono::steady_clock::now() < deadline && !lobby::Disconnected()) {
        queue->WaitForArrivals(50);
        Pump();
    }
    ASSERT_FALSE(queue->Connected());
    EXPECT_EQ(Lobby().Title(), "Disconnected from server");
    EXPECT_EQ(Button(Widget::kLeftButton), (ButtonShown{"~Reconnect", kLobbyReconnect}));
    // The other buttons and keys do nothing meanwhile.
    Press(Widget::kRightButton);
    Key(kEscape);
    EXPECT_EQ(OpenDialog(), nullptr);
    // The button is still there and can be pressed, but it must not bring the connection back.
    Press(Widget::kMiddleButton);
    EXPECT_FALSE(queue->Connected());

    // This time the click connects from this thread, so accepting is left to the other one.
    std::thread accepting([&] { EXPECT_TRUE(hub.Accept()); });
    Press(Widget::kLeftButton);
    accepting.join();
    EXPECT_TRUE(queue->Connected());
    EXPECT_EQ(Lobby().Title(), "Connecting to server...");
    EXPECT_EQ(Button(Widget::kLeftButton), (ButtonShown{"Create ~Session", kLobbyCreateSession}));
    roster("Cid");
    // Ann is gone: the list holds the new roster alone, without entries from before the connection
    // was lost.
    EXPECT_EQ(Entries(Widget::kFirstList), (std::vector<std::string>{"Bob", "Cid"}));
    EXPECT_EQ(Lobby().Title(), "Connected To Server : Hub as Bob");
    // The server is local to this test and is destroyed before TearDown runs, so the queue is
    // closed while it still exists.
    queue.reset();
}
