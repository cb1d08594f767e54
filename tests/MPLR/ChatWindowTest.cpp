// The game's chat window on the memory display, driven by scripted keys and clicks: what Enter sends
// (to all, to the own side, Alt turning that round, a spectator always to all), the list's wrapping,
// its 127 lines and a view scrolled back, and hiding: minimized or closed it keeps its lines and the
// window menu's "Chat Window" shows it again.
#include <gtest/gtest.h>

#include "MPLR/ClientProgram.h"
#include "scenario/VictoryManager.h"

#include <string>
#include <vector>

#include "Arena/CurrentSession.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MenuBar.h"
#include "support/MpFakeNetwork.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIMenu.h"
#include "uikit/UIString.h"
#include "uikit/UIVtList.h"
#include "uikit/UIWindowManager.h"

using mptest::Envelope;

namespace {
// Key codes of the scripted input, given beside the character they produce. The letters need no
// constants: Type counts them from 1, so 'h' is 'h' - 'a' + 1 = 8.
constexpr int kEnterKey = 67, kSpaceKey = 75;

// The status follows from the side, so a caller can't ask for a spectator with a side: side 2
// gives status 0, side 0 gives 0x10.
ClientData Record(const std::string& name, std::uint32_t session, std::uint16_t side)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.sideId = side;
    d.status = side != 0 ? 0 : 0x10;  // no side: a spectator
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

// Drives the real window through scripted devices, while the network is a fake that the test feeds
// and reads. Each test starts with a connected queue but without a session or a chat window.
class ChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display and devices come first, then the window manager, then the queue. TearDown
        // takes them down the other way round.
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        CreateWindowManager();
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
    }
    // Closing is needed even for a hidden window, since chat::Window() goes on returning it. The
    // menu entry's handler and the current session are global too, so they are cleared here,
    // before the next test can meet them.
    void TearDown() override
    {
        chat::CloseChatWindow();
        Menu_Bar::UseChatWindowEntry(nullptr);
        CloseCurrentSession();
        queue.reset();
        DestroyInterface();
    }
    // Puts a message from Hub into Bob's input. Nothing happens until the queue's
    // ProcessNetworkMessages runs.
    void Server(const MessageBase& m) { net.Deliver("Bob", Envelope("Hub", 0, m), "default"); }
    /// Bob in session Alpha playing `side` (0: a spectator).
    void JoinAlphaAs(std::uint16_t side)
    {
        // Hub and its record come first, then Bob and the session, and last the record that puts
        // Bob into session 1 with his side.
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, 0)));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        Server(MsgClientStatusChange(Record("Bob", 1, side)));
        // Works until a pass finds nothing to do, with 20 passes as the limit so that a queue that
        // never falls idle can't hang the test.
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
        ASSERT_NE(CurrentSession(), nullptr);
        ASSERT_EQ(queue->GetOwnSideId(), side);
        // What the client sent while joining is thrown away, so SentChat later sees the test's own
        // messages.
        net.TakeSent();
    }
    /// Turns the interface's loop until the script is done and the queue empty.
    void Run()
    {
        // A few idle turns after the script's end: the devices are polled every 16 ms.
        int idle = 0;
        // At 10 ms a turn, 400 turns allow 4 seconds of scripted time. Five idle turns in a row
        // make 50 ms, enough for three polls of the devices.
        for (int turn = 0; turn < 400 && idle < 5; ++turn) {
            input.Advance(10);
            bool taken = false;
            ProcessNextUIEvent(&taken);
            // An event taken or a script still running starts the idle count again, so a key
            // waiting for its poll is not missed.
            idle = taken || !input.ScriptDone() ? 0 : idle + 1;
        }
    }
    /// Types lower-case letters and spaces.
    void Type(const std::string& text)
    {
        // A space has its own key code. Characters other than lower-case letters and spaces would
        // get a meaningless code from the subtraction.
        for (char c : text) input.Key(input.Now() + 10, c == ' ' ? kSpaceKey : c - 'a' + 1, c);
        Run();
    }
    // Alt goes down 10 ms before Enter and up 10 ms after it, so it is held at the moment the key
    // arrives.
    void Enter(bool alt)
    {
        if (alt) input.Hold(input.Now() + 10, kInputAlt);
        input.Key(input.Now() + 20, kEnterKey, '\r');
        if (alt) input.Hold(input.Now() + 30, 0);
        Run();
    }
    // Clicks the middle of the object's place on the screen. The steps lie 20 and 30 ms apart,
    // longer than the 16 ms between polls, so the move, the press and the release are seen one by
    // one.
    void Click(const UI_WINDOW_OBJECT& o)
    {
        const int x = (o.screenRegion.left + o.screenRegion.right) / 2, y = (o.screenRegion.top + o.screenRegion.bottom) / 2;
        input.Move(input.Now() + 10, x, y).Buttons(input.Now() + 30, 1).Buttons(input.Now() + 60, 0);
        Run();
    }
    struct Chat {
        std::uint16_t side;
        std::string text;
    };
    /// The chat messages sent, read back.
    std::vector<Chat> SentChat()
    {
        // TakeSent empties the network's record, so messages of other types are dropped here as
        // well. A test that needs both must read them from one call.
        std::vector<Chat> out;
        for (const mptest::Sent& s : net.TakeSent()) {
            if (s.type != 2) continue;
            MsgChat m;
            ByteReader r(s.body);
            m.Read(r);
            EXPECT_TRUE(r.ok());
            out.push_back({m.recipientSide, m.text});
        }
        return out;
    }
    // A hidden window still exists, so a pointer that isn't null proves nothing. The window counts
    // as shown when the window manager finds this same object under the chat window's id.
    bool OnScreen(const ChatWindow* w) const { return w != nullptr && FindWindowById(InterfaceWindowManager(), ChatWindow::kId) == w; }

    MemoryGraphics library;
    ScriptedInputSource input;
    mptest::FakeNetwork net;
    // Holds a pointer to net, so it is declared after it and destroyed before it.
    std::unique_ptr<MessageQueue> queue;
};
}  // namespace

// Send to All starts on, a click turns it off and Alt reverses it for one line. With side 2,
// clicked off and Alt held, the two cancel out and the line goes to side 0, everyone. A
// spectator's lines go to side 0 in all combinations.
TEST_F(ChatWindowTest, EnterSendsTheLineToAllOrToTheOwnSideAndAltTurnsThatRoundExceptForASpectator)
{
    struct Row {
        const char* what;
        std::uint16_t side;
        // The click comes before the typing and turns Send to All off for a player with a side; a
        // spectator's click has no effect.
        bool clickSendToAll, alt;
        std::uint16_t sentSide;
        const char* sentText;
    };
    const Row rows[] = {
        {"to all", 2, false, false, 0, "Bob (all) : hi there\n"},
        {"own side", 2, true, false, 2, "Bob (net) : hi there\n"},
        {"alt: own side", 2, false, true, 2, "Bob (net) : hi there\n"},
        {"off, alt: all", 2, true, true, 0, "Bob (all) : hi there\n"},
        {"spectator, alt", 0, false, true, 0, "Bob (all) : hi there\n"},
        {"spectator clicks", 0, true, false, 0, "Bob (all) : hi there\n"},
    };
    // The rows share one queue. Joining again gives Bob the row's side, and closing the window at
    // the end gives the next row a new one with Send to All on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        JoinAlphaAs(row.side);
        chat::OpenChatWindow();
        ChatWindow* w = chat::Window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(OnScreen(w));
        EXPECT_TRUE(w->SendToAll());
        // Both bits of 0x410 must be set for the button to count as locked, hence the comparison
        // with the whole mask instead of a test for nonzero.
        EXPECT_EQ((w->SendToAllButton()->objectFlags & 0x410) == 0x410, row.side == 0);
        if (row.clickSendToAll) {
            Click(*w->SendToAllButton());
            EXPECT_EQ(w->SendToAll(), row.side == 0);  // a spectator's stays on
            // The button was clicked last, so the line is clicked to receive the letters typed
            // next.
            Click(*w->Line());
        }
        Type("hi there");
        EXPECT_STREQ(w->Line()->Text(), "hi there");
        Enter(row.alt);
        const std::vector<Chat> sent = SentChat();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].side, row.sentSide);
        // The text on the wire ends with a newline and a NUL that counts in its length, so the NUL
        // is added to the expected string explicitly.
        EXPECT_EQ(sent[0].text, std::string(row.sentText) + '\0');
        EXPECT_STREQ(w->Line()->Text(), "");
        EXPECT_EQ(w->SendToAll(), !row.clickSendToAll || row.side == 0) << "sending leaves the choice as it was";
        chat::CloseChatWindow();
    }
}

// Covers two limits: the text the line accepts, and the choice once it is forced. Forcing works on
// an existing window and is not remembered for one opened later.
TEST_F(ChatWindowTest, TheLineHoldsAtMost254CharactersAndForcingSendToAllLocksIt)
{
    JoinAlphaAs(1);
    chat::ForceSendToAll();  // no window yet: nothing to force
    EXPECT_FALSE(chat::SendToAllForced());
    chat::OpenChatWindow();
    ChatWindow* w = chat::Window();
    ASSERT_NE(w, nullptr);
    // The text is set directly up to the limit, so neither of the two letters typed next finds
    // room and the length stays 254.
    w->Line()->SetText(ChatWindow::kLineLength + 1, std::string(254, 'a').c_str());
    Type("bc");
    EXPECT_EQ(std::string(w->Line()->Text()).size(), 254u);

    Click(*w->SendToAllButton());
    EXPECT_FALSE(w->SendToAll());
    chat::ForceSendToAll();  // the player went on without a side
    EXPECT_TRUE(w->SendToAll());
    EXPECT_EQ(w->SendToAllButton()->objectFlags & 0x410, 0x410);
    // The button is locked now, so the click that switched it off before must leave it on.
    Click(*w->SendToAllButton());
    EXPECT_TRUE(w->SendToAll());
}

// VictoryAnswer reaches the multiplayer code through the function registered just before it. Two
// results are checked: the window is forced to all, and a status change with side 0 goes to the
// server.
TEST_F(ChatWindowTest, GoingOnWithoutASideAfterAllUnitsAreLostGivesUpTheSideAndForcesSendToAll)
{
    JoinAlphaAs(1);
    chat::OpenChatWindow();
    ChatWindow* w = chat::Window();
    ASSERT_NE(w, nullptr);
    // Send to All is switched off first; otherwise the check after the answer would pass without
    // any forcing.
    Click(*w->SendToAllButton());
    ASSERT_FALSE(w->SendToAll());
    SetContinueWithoutSide(ContinueWithoutSide);
    VictoryAnswer(0, true);
    // The registered function is global and would stay in place for later tests.
    SetContinueWithoutSide(nullptr);
    EXPECT_TRUE(w->SendToAll());
    EXPECT_EQ(w->SendToAllButton()->objectFlags & 0x410, 0x410);
    bool toldServer = false;
    for (const mptest::Sent& sent : net.TakeSent())
        if (sent.type == 4) {
            std::unique_ptr<MessageBase> m = CreateMessage(sent.type);
            ByteReader r(sent.body);
            if (m) m->Read(r);
            const auto* change = dynamic_cast<const MsgClientStatusChange*>(m.get());
            // One matching record is enough, and a later status change that doesn't match can't
            // undo the result.
            toldServer = toldServer || (change != nullptr && change->record.name == "Bob" && change->record.sideId == 0);
        }
    EXPECT_TRUE(toldServer) << "the server hears the player has no side now";
}

// The expected pieces are computed from the window's own wrap width, so the test holds for any
// font or window size that leaves more than ten characters.
TEST_F(ChatWindowTest, TheListWrapsKeepsTheNewest127LinesAndAViewScrolledBackStays)
{
    chat::AddChatWindowLine("Ann (all) : before the window");  // kept for the window made later
    chat::OpenChatWindow();
    ChatWindow* w = chat::Window();
    ASSERT_NE(w, nullptr);
    const int width = w->WrapWidth();
    ASSERT_GT(width, 10);
    ASSERT_EQ(w->ListTexts(), std::vector<std::string>{"Ann (all) : before the window"});

    // The piece ends after the last space within the width; a longer word is cut at the width, and
    // continuation lines are three characters narrower.
    const std::string longWord(2 * width, 'x');
    // With a width of 60 the word has 120 letters. "abc " ends at its space, two continuation
    // lines take 57 letters each behind three spaces, and 120 - 114 = 6 letters are left for the
    // last.
    chat::AddChatWindowLine("abc " + longWord);
    const std::vector<std::string> shown = w->ListTexts();
    const std::vector<std::string> wrapped(shown.begin() + 1, shown.end());
    EXPECT_EQ(wrapped, (std::vector<std::string>{"abc ", "   " + std::string(width - 3, 'x'), "   " + std::string(width - 3, 'x'),
                                                 "   " + std::string(6, 'x')}));

    for (int i = 0; i < 130; ++i) chat::AddChatWindowLine("line " + std::to_string(i));
    std::vector<std::string> texts = w->ListTexts();
    ASSERT_EQ(texts.size(), 127u);
    EXPECT_EQ(texts.front(), "line 3");
    EXPECT_EQ(texts.back(), "line 129");
    EXPECT_EQ(w->List()->Current(), w->List()->Last());  // the view follows the chat

    // The player scrolls back to the top: the next line leaves the view where it is.
    UI_EVENT top(UIEventCode::AddObject);
    // The event makes the entry in its data the list's current one, which stands for the player
    // scrolling to the top.
    top.data = w->List()->First();
    w->List()->HandleEvent(top);
    chat::AddChatWindowLine("line 130");
    EXPECT_EQ(w->ListTexts().back(), "line 130");
    ASSERT_NE(w->List()->Current(), nullptr);
    EXPECT_NE(w->List()->Current(), w->List()->Last());
    EXPECT_EQ(w->Current(), w->Line());  // the line being written is current again
}

TEST_F(ChatWindowTest, MinimizedOrClosedTheWindowHidesAndTheMenuEntryShowsItAgainWithItsLines)
{
    // The handler is registered before the main windows, and with them the menu, are created.
    Menu_Bar::UseChatWindowEntry(chat::OpenChatWindow);
    CreateMainWindows();
    Menu_Bar* bar = Menu_Bar::Current();
    ASSERT_NE(bar, nullptr);
    // "Chat Window" (1062) follows the separator after "~Legend" and comes before the message log's entry.
    UIW_POP_UP_ITEM* entry = nullptr;
    UI_WINDOW_OBJECT* before = nullptr;
    UI_WINDOW_OBJECT* after = nullptr;
    // The entry is found by its value, not its position, and its neighbours are noted to check its
    // place in the menu.
    for (UI_WINDOW_OBJECT* o = bar->WindowMenu()->menu.First(); o; o = UIW_WINDOW::Next(o)) {
        auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o);
        if (item != nullptr && item->value == 1062) {
            entry = item;
            before = UIW_WINDOW::Previous(o);
            after = UIW_WINDOW::Next(o);
        }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(true), "Chat Window");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(static_cast<UIW_BUTTON*>(before)->GetText(true), "");
    EXPECT_EQ(static_cast<UIW_BUTTON*>(after)->value, 1011);
    UI_EVENT pressed(UIEventCode::Select);
    // The callback is called directly with the event code as its last argument: 1001 does nothing
    // and returns 0, 1002 opens the window and returns 1002.
    EXPECT_EQ(entry->callback(entry, pressed, 1001), 0);  // only the selection opens it
    EXPECT_EQ(chat::Window(), nullptr);
    EXPECT_EQ(entry->callback(entry, pressed, 1002), 1002);
    ChatWindow* w = chat::Window();
    ASSERT_TRUE(OnScreen(w));
    chat::AddChatWindowLine("Ann (all) : one");

    // Both ways of hiding run on the same window, and each pass adds one line while it is hidden.
    // That is why "while hidden" stands twice in the list at the end.
    for (UIEventCode hide : {UIEventCode::Minimize, UIEventCode::CloseFront}) {
        SCOPED_TRACE(static_cast<int>(hide));
        ASSERT_EQ(InterfaceWindowManager()->Front(), w);
        UI_EVENT e(hide);
        e.data = w;
        // The event goes through the queue and Run, so it takes the route of a real minimize or
        // close instead of a direct call to the window.
        InterfaceEventManager()->Put(e, kQueueTail);
        Run();
        EXPECT_FALSE(OnScreen(w));
        EXPECT_EQ(chat::Window(), w);  // hidden, not deleted
        chat::AddChatWindowLine("Ann (all) : while hidden");
        entry->callback(entry, pressed, 1002);
        EXPECT_TRUE(OnScreen(w));
        EXPECT_EQ(chat::Window(), w);
    }
    EXPECT_EQ(w->ListTexts(), (std::vector<std::string>{"Ann (all) : one", "Ann (all) : while hidden", "Ann (all) : while hidden"}));
}
