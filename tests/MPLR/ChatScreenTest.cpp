// The chat window on a real X window under its own Xvfb, driven with xdotool as a player meets it: a
// received line shown in its list, a line typed and sent with Return to everyone, then, "Send to All"
// clicked off, to the own side, and with Alt+Return to everyone again. Writes
// screens/client-windows/chat_window.png.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "../uikit/ScreenEnvironment.h"
#include "Arena/CurrentSession.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "gameui/InterfaceSetup.h"
#include "support/MpFakeNetwork.h"
#include "uikit/InputSource.h"
#include "uikit/UIButton.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

using mptest::Envelope;

namespace {

// Status follows from the side: Hub, on side 0, gets 0x10, while Bob, on side 2, gets 0.
ClientData Record(const std::string& name, std::uint32_t session, std::uint16_t side)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.sideId = side;
    d.status = side != 0 ? 0 : 0x10;
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

class ChatScreen : public ::testing::Test {
protected:
    // A failed ASSERT leaves this method early and skips the test body, but TearDown still runs,
    // so it has to cope with a queue that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        // Bob plays side 2 in session Alpha.
        for (const MessageBase* m : std::initializer_list<const MessageBase*>{
                 new MsgNewPlayer("Hub"), new MsgClientStatusChange(Record("Hub", 0, 0)), new MsgNewPlayer("Bob"),
                 new MsgSessionInfo(SessionInfo{1, "Alpha", 1}), new MsgClientStatusChange(Record("Bob", 1, 2))}) {
            // Bob's record refers to session 1, so the message describing that session is
            // delivered before it. The list holds raw pointers, hence the delete after each
            // delivery.
            net.Deliver("Bob", Envelope("Hub", 0, *m), "default");
            delete m;
        }
        // Runs until the queue reports nothing more to do; the cap of 20 rounds keeps a queue that
        // never settles from hanging the test.
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
        ASSERT_NE(CurrentSession(), nullptr);
        ASSERT_EQ(queue->GetOwnSideId(), 2);
        // Throws away what was sent while joining, so the first typed line is counted alone.
        net.TakeSent();
    }
    // The interface goes last, because the chat window has to be closed while the display it was
    // drawn on still exists.
    void TearDown() override
    {
        chat::CloseChatWindow();
        CloseCurrentSession();
        queue.reset();
        DestroyInterface();
    }
    // Aims at the middle of the control, so edges at 10 and 50 give 30. The region is used as
    // window coordinates, and done tells when the click has taken effect.
    bool Click(const UI_WINDOW_OBJECT* o, const std::function<bool()>& done)
    {
        const std::string x = std::to_string((o->screenRegion.left + o->screenRegion.right) / 2);
        const std::string y = std::to_string((o->screenRegion.top + o->screenRegion.bottom) / 2);
        return DriveWithXdotool(id, {{"mousemove", "--window", id, x, y}, {"mousedown", "1"}, {"mouseup", "1"}}, done);
    }
    // Pumps the main loop for a full 400 ms, as there is no state to wait on that tells when the
    // drawing is finished, then reads the lower right part of the 640 by 480 window.
    std::string Shown()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpMainLoop([&] { return std::chrono::steady_clock::now() > until; });
        return JoinedText(reader.ReadText(window, 320, 320, 320, 160));
    }
    /// Types a line into the chat line and sends it with Return; the chat messages that went out.
    std::vector<std::pair<std::uint16_t, std::string>> TypeAndSend(ChatWindow& w, const std::string& text, const std::string& enter = "Return")
    {
        // The chat line must already have the focus and be empty, since the wait ends only when
        // its text equals the typed text exactly.
        EXPECT_TRUE(DriveWithXdotool(id, {{"type", "--window", id, "--delay", "120", text}},
                                     [&] { return std::string(w.Line()->Text()) == text; }))
            << w.Line()->Text();
        // An emptied line is the sign that the key was handled; only then are the sent messages
        // collected.
        EXPECT_TRUE(DriveWithXdotool(id, {{"key", "--window", id, enter}}, [&] { return std::string(w.Line()->Text()).empty(); }));
        std::vector<std::pair<std::uint16_t, std::string>> out;
        for (const mptest::Sent& s : net.TakeSent()) {
            // Other traffic may go out meanwhile, and only type 2 is decoded as MsgChat.
            if (s.type != 2) continue;
            MsgChat m;
            ByteReader r(s.body);
            m.Read(r);
            out.emplace_back(m.recipientSide, m.text);
        }
        return out;
    }

    XWindowReader reader;
    AllegroInputSource input;
    unsigned long window = 0;
    std::string id;
    // Declared before the queue, which holds a pointer to it, so it is destroyed after the queue.
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(ChatScreen, AReceivedLineShowsAndTypedLinesGoToAllThenToTheOwnSide)
{
    chat::OpenChatWindow();
    ChatWindow* w = chat::Window();
    ASSERT_NE(w, nullptr);
    chat::AddChatWindowLine("Ann (all) : welcome aboard");
    std::string shown = Shown();
    EXPECT_NE(shown.find("Chat Window"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Send to All"), std::string::npos) << shown;
    EXPECT_NE(shown.find("welcome aboard"), std::string::npos) << shown;

    // Typed keys go to the current control, so the line is clicked and confirmed current first.
    ASSERT_TRUE(Click(w->Line(), [&] { return w->Current() == w->Line(); }));
    const auto toAll = TypeAndSend(*w, "hello everyone");
    ASSERT_EQ(toAll.size(), 1u);
    EXPECT_EQ(toAll[0].first, 0);
    // Recipient side 0 stands for everyone. The text goes out with a newline and a closing zero
    // byte, which is appended separately because building a string from a literal stops at the
    // first zero.
    EXPECT_EQ(toAll[0].second, std::string("Bob (all) : hello everyone\n") + '\0');
    // The server sends the line back to everyone: it shows under Ann's.
    chat::AddChatWindowLine("Bob (all) : hello everyone");
    // The fake network echoes nothing, so the test added the returned line itself.
    shown = Shown();
    EXPECT_NE(shown.find("hello everyone"), std::string::npos) << shown;
    EXPECT_TRUE(reader.SaveScreenshot(window, "client-windows/chat_window"));

    EXPECT_TRUE(w->SendToAll());
    ASSERT_TRUE(Click(w->SendToAllButton(), [&] { return !w->SendToAll(); }));
    // The last click went to the button, so the line is made current again before typing.
    ASSERT_TRUE(Click(w->Line(), [&] { return w->Current() == w->Line(); }));
    const auto toSide = TypeAndSend(*w, "blue only");
    ASSERT_EQ(toSide.size(), 1u);
    // Side 2 is Bob's own side from SetUp, and the label changes from (all) to (net) with it.
    EXPECT_EQ(toSide[0].first, 2);
    EXPECT_EQ(toSide[0].second, std::string("Bob (net) : blue only\n") + '\0');
    // Alt with Return turns the choice round for this one line.
    const auto turned = TypeAndSend(*w, "everyone again", "alt+Return");
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(turned[0].first, 0);
    EXPECT_EQ(turned[0].second, std::string("Bob (all) : everyone again\n") + '\0');
    // Alt affected that one message only: the switch is still off afterwards.
    EXPECT_FALSE(w->SendToAll());
}
