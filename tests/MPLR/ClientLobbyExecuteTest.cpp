// The client's lobby and chat messages over a network in memory, against the headless lobby and chat
// window: what each message selects, which page the lobby shows, who sees a chat line, and the wrapping
// of chat lines into their lists.
#include <gtest/gtest.h>

#include "Arena/CurrentSession.h"
#include "MPLR/ChatWindow.h"
#include "MPLR/Lobby.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "MPLR/ModalNotifier.h"
#include "support/MpFakeNetwork.h"
#include "support/MpMessageFill.h"

using mptest::Envelope;

namespace {

// The status is passed separately from the side here, because the tests need a controller (0x11),
// a member without a side (0x10) and a player with one (0x00).
ClientData Record(const std::string& name, std::uint32_t session, std::uint32_t status, std::uint16_t side = 0)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.sideId = side;
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

// The keys matter to the tests: North Sea is battleset 3 and has scenarios 0 and 1, so scenario 7
// is one it lacks. The saved games entry starts without scenarios, and a message adds one later.
BattlesetInfoList Catalogue()
{
    BattlesetInfoList list;
    BattlesetInfo saved;
    saved.displayName = "Saved Games";
    list.entries[BattlesetInfoList::kSavedGames] = saved;
    BattlesetInfo b;
    b.displayName = "North Sea";
    b.scenarios.entries[0] = ScenarioInfo{"first.scn", "First", "one"};
    b.scenarios.entries[1] = ScenarioInfo{"second.scn", "Second", "two"};
    list.entries[3] = b;
    return list;
}

// No display is created: the lobby and the chat window are checked through their functions and
// lists. The messages take the normal way through the queue, from the fake network to the state
// the tests read.
class ClientLobbyExecuteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        queue = std::make_unique<MessageQueue>(s);
        lobby::OpenLobby();
    }
    // Table tests call this and SetUp themselves before each row, so it has to leave nothing
    // behind that a second SetUp in the same test would trip over.
    void TearDown() override
    {
        lobby::CloseLobby();
        CloseCurrentSession();
        lobby::SetDisconnected(false);  // the lobby outlives the queue of a test
        queue.reset();
    }
    void Server(const MessageBase& m) { net.Deliver("Bob", Envelope("Hub", 0, m)); }
    void Pump()
    {
        // Stops at the first pass without work; the limit of 20 keeps a queue that is always busy
        // from hanging the test.
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
    }
    /// Bob and Ann in session Alpha (Ann controls it unless Bob is made controller), the catalogue known.
    void Meet(std::uint32_t bobStatus, std::uint16_t bobSide = 0)
    {
        // The catalogue comes last, when Bob is already in the session. Everything sent in reply
        // is then discarded, so a test sees just the answers to its own messages.
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        Server(MsgNewPlayer("Ann"));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        Server(MsgClientStatusChange(Record("Bob", 1, bobStatus, bobSide)));
        Server(MsgBattlesetList(Catalogue()));
        Pump();
        net.TakeSent();
    }
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

// Each row sends a battleset choice and, if it has one, a scenario choice. The queue takes over
// the selection for both roles, but the lobby marks entries and follows page by page for a member;
// a controller's lobby moves when the scenario is confirmed.
TEST_F(ClientLobbyExecuteTest, SelectionsFollowTheCatalogueAndMoveAMembersLobbyButNotTheControllers)
{
    struct Case {
        const char* what;
        std::uint32_t bobStatus;
        // A scenario of -2 means that no scenario message is sent. It can't be -1, which stands
        // for "nothing selected" in the expected values.
        std::int16_t battleset, scenario;
        std::uint8_t confirmed;
        std::int32_t selectedBattleset, selectedScenario;
        LobbyPage page;
        // Kept apart from the selection, because a controller's lobby leaves both marks at -1 even
        // when the queue has the battleset and scenario selected.
        std::int32_t markedBattleset, markedScenario;
    };
    const Case cases[] = {
        {"member, battleset only", 0x10, 3, -2, 0, 3, -1, LobbyPage::Battlesets, 3, -1},
        {"member, scenario chosen", 0x10, 3, 1, 0, 3, 1, LobbyPage::Scenarios, 3, 1},
        {"member, scenario confirmed", 0x10, 3, 1, 1, 3, 1, LobbyPage::Sides, 3, 1},
        {"member, unknown battleset still switches", 0x10, -1, -2, 0, -1, -1, LobbyPage::Battlesets, -1, -1},
        {"member, scenario missing from the battleset", 0x10, 3, 7, 0, 3, -1, LobbyPage::Scenarios, 3, -1},
        // The controller's lobby went to the battlesets with its session and stays there.
        {"controller stays on its page", 0x11, 3, 1, 0, 3, 1, LobbyPage::Battlesets, -1, -1},
        {"controller, confirmed goes to the sides", 0x11, 3, 1, 1, 3, 1, LobbyPage::Sides, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh queue and lobby for each row, so neither the page nor a selection carries over
        // from the row before.
        TearDown();
        SetUp();
        Meet(c.bobStatus);
        Server(MsgSelectBattleset(c.battleset));
        if (c.scenario != -2) Server(MsgSelectScenario(c.scenario, c.confirmed));
        Pump();
        EXPECT_EQ(queue->SelectedBattleset(), c.selectedBattleset);
        // Scenario 7 is not in battleset 3, so the selection becomes -1, yet the member's lobby
        // still turns to the scenarios.
        EXPECT_EQ(queue->SelectedScenario(), c.selectedScenario);
        EXPECT_EQ(lobby::Page(), c.page);
        EXPECT_EQ(lobby::MarkedBattleset(), c.markedBattleset);
        EXPECT_EQ(lobby::MarkedScenario(), c.markedScenario);
        // An index that the catalogue doesn't have is still a well-formed message and must not be
        // counted as a damaged body.
        EXPECT_EQ(queue->Counts().badBody.load(), 0u);
    }
}

// Three messages are handled in one pump: the sides, a new saved game and the controller role.
// Each has a separate effect to check, and the role is taken back at the end.
TEST_F(ClientLobbyExecuteTest, SidesCatalogueSavedGamesAndTheControllerRole)
{
    Meet(0x10);
    // Raised by hand, as if the client were waiting for the sides; their arrival has to take the
    // notice away.
    notifier::ShowNotice(kNoticeWaitingForServer);
    MsgScenarioSides sides;
    sides.sides = {{1, "Blue"}, {2, std::string(200, 'R')}};
    Server(sides);
    Server(MsgAddSaveGame(9, ScenarioInfo{"alpha001.sav", "Alpha 1", "saved"}));
    Server(MsgClientControllerMode(true));
    Pump();
    // A side name longer than the old 131-byte buffer comes whole.
    const std::map<std::uint16_t, std::string> expected{{1, "Blue"}, {2, std::string(200, 'R')}};
    EXPECT_EQ(lobby::Sides(), expected);
    EXPECT_EQ(lobby::Page(), LobbyPage::Sides);
    EXPECT_TRUE(notifier::Codes().empty());
    ScenarioInfo saved;
    // The game joins the catalogue that Meet delivered, under the saved games entry and with the
    // number from the message, 9.
    EXPECT_TRUE(queue->CatalogueEntry(BattlesetInfoList::kSavedGames, 9, &saved));
    EXPECT_EQ(saved.displayName, "Alpha 1");
    EXPECT_TRUE(queue->IsOwnPlayerController());
    // The controller's record goes back to the server with the own version.
    const auto sent = net.SentTo("default", 4);
    // Meet emptied the record of sent messages, so this one can only be the answer to the new
    // role.
    ASSERT_EQ(sent.size(), 1u);
    MsgClientStatusChange m;
    ByteReader r(sent[0].body);
    m.Read(r);
    EXPECT_EQ(m.record.name, "Bob");
    // The mask leaves the other status bits out of the comparison.
    EXPECT_EQ(m.record.status & ClientData::kController, ClientData::kController);
    EXPECT_EQ(m.record.programVersion, mplr::OwnProgramVersion());

    Server(MsgClientControllerMode(false));
    Pump();
    EXPECT_FALSE(queue->IsOwnPlayerController());
}

// A line with side 0 is for everyone; any other side has to equal the player's own. A spectator
// has side 0 and so doesn't see a line for side 1.
TEST_F(ClientLobbyExecuteTest, AChatLineReachesThePlayersOfItsSideOnly)
{
    struct Case {
        const char* what;
        std::uint32_t bobStatus;
        std::uint16_t bobSide, lineSide;
        bool shown;
    };
    const Case cases[] = {
        {"to everyone, spectator", 0x10, 0, 0, true},
        {"to everyone, player of side 1", 0x00, 1, 0, true},
        {"to side 1, its player", 0x00, 1, 1, true},
        {"to side 2, player of side 1", 0x00, 1, 2, false},
        {"to side 1, spectator", 0x10, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Meet(c.bobStatus, c.bobSide);
        const std::string line = std::string("Ann (all) : ") + c.what;
        // The counts are compared with those from just before the message, so lines left over from
        // earlier rows don't disturb the result.
        const auto lobbyBefore = lobby::ChatLines().size();
        const auto windowBefore = chat::ChatWindowLines().size();
        Server(MsgChat(c.lineSide, line + "\n"));
        Pump();
        const auto lobbyLines = lobby::ChatLines();
        const auto windowLines = chat::ChatWindowLines();
        EXPECT_EQ(lobbyLines.size(), lobbyBefore + (c.shown ? 1 : 0));
        // The window wraps a long line into several entries, so its list is required to grow, not
        // to grow by exactly one as the lobby's does.
        EXPECT_EQ(windowLines.size() > windowBefore, c.shown);
        if (c.shown) {
            // The newline at the end of the message is not part of the line shown.
            EXPECT_EQ(lobbyLines.back(), line);
        }
    }
}

// Sends bodies that end too early or promise more than they hold. A damaged message must change
// nothing, neither chat, selection, role nor sides, and it costs the client its connection.
TEST_F(ClientLobbyExecuteTest, ADamagedLobbyOrChatBodyIsRefusedWholeAndEndsTheConnection)
{
    const auto body = [](const MessageBase& m) {
        ByteWriter w;
        m.Write(w);
        return w.Data();
    };
    // Takes a copy and drops its last byte, so the body must not be empty. Where the body is a
    // single byte, as for the controller mode, nothing is left.
    const auto cut = [](std::string bytes) {
        bytes.pop_back();
        return bytes;
    };
    MsgScenarioSides sides;
    sides.sides = {{1, "Blue"}, {2, "Red"}};
    ByteWriter catalogue;
    Catalogue().Write(catalogue);
    // The length in front matches the bytes that follow, so the fault shows only when the
    // catalogue inside is read. If the catalogue had 100 bytes, the length would say 97 and 97
    // bytes would follow.
    ByteWriter shortCatalogue;  // the block whole, the catalogue in it cut inside
    shortCatalogue.u32(static_cast<std::uint32_t>(catalogue.Data().size() - 3));
    shortCatalogue.bytes(catalogue.Data().substr(0, catalogue.Data().size() - 3));
    // The block is as long as it says, two bytes, but these hold a count of 65535 with no side
    // behind it. The reader must not rely on the count.
    ByteWriter manySides;  // 65535 sides in two bytes
    manySides.u32(2);
    manySides.u16(0xFFFF);
    // Side 0, then a text length of 65535 with three bytes behind it.
    ByteWriter longText;  // a chat text longer than the body
    longText.u16(0);
    longText.u16(0xFFFF);
    longText.bytes("abc");
    struct Case {
        const char* what;
        std::uint32_t type;
        std::string body;
    };
    const Case cases[] = {
        {"chat cut short", 2, cut(body(MsgChat(0, std::string("Ann (all) : hello\n"))))},
        {"chat text past the body", 2, longText.Data()},
        {"scenario choice cut short", 28, cut(body(MsgSelectScenario(1, 1)))},
        {"catalogue cut short", 30, cut(body(MsgBattlesetList(Catalogue())))},
        {"catalogue cut inside its block", 30, shortCatalogue.Data()},
        {"sides cut short", 31, cut(body(sides))},
        {"more sides than bytes", 31, manySides.Data()},
        {"battleset choice cut short", 32, cut(body(MsgSelectBattleset(3)))},
        {"controller mode without its byte", 33, cut(body(MsgClientControllerMode(true)))},
        {"saved game cut short", 55, cut(body(*mptest::Filled(55)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Meet(0x10);
        // A good line first shows that the connection worked, and it gives the comparison some
        // content that must survive.
        Server(MsgChat(0, std::string("Ann (all) : before\n")));
        Pump();
        const auto chatBefore = lobby::ChatLines();
        const auto windowBefore = chat::ChatWindowLines();
        const std::int32_t battlesetBefore = queue->SelectedBattleset(), scenarioBefore = queue->SelectedScenario();
        // The raw envelope carries the bytes as they are; the message classes would always write a
        // whole body.
        net.Deliver("Bob", mptest::RawEnvelope("Hub", c.type, c.body));
        Pump();
        // A second round, so that whatever follows the refusal has been handled before the checks.
        Pump();
        EXPECT_FALSE(queue->Connected());
        EXPECT_TRUE(lobby::Disconnected());
        EXPECT_EQ(lobby::ChatLines(), chatBefore);
        EXPECT_EQ(chat::ChatWindowLines(), windowBefore);
        EXPECT_EQ(lobby::Page(), LobbyPage::Sessions);  // the disconnected lobby's, with Reconnect
        EXPECT_EQ(queue->SelectedBattleset(), battlesetBefore);
        EXPECT_EQ(queue->SelectedScenario(), scenarioBefore);
        EXPECT_FALSE(queue->IsOwnPlayerController());
        EXPECT_TRUE(lobby::Sides().empty());
    }
}

// Shows the wrapping without a window: a space at the break stays on the upper line, and
// continuation lines begin with three spaces that count towards the width.
TEST(ChatWrapping, ALineBreaksAfterTheLastSpaceThatFitsAndContinuesIndented)
{
    struct Case {
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // In the first row the ten characters "abc defgh " end in a space and form the first line.
    // Seven places remain on a continuation line: "ijklmno" holds no space and is cut there, and
    // the remaining "p qr" fits. An empty text gives no lines at all.
    const Case cases[] = {
        {"abc defgh ijklmnop qr", 10, {"abc defgh ", "   ijklmno", "   p qr"}},
        {"short", 10, {"short"}},
        {"abcdefghijklmnop", 10, {"abcdefghij", "   klmnop"}},
        {"", 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(chat::WrapChatText(c.text, c.width), c.lines);
    }
}

TEST(ChatWrapping, TheListKeeps127LinesAndAScrolledBackViewStays)
{
    chat::ChatLines list(10, 5);
    for (int i = 0; i < 127; ++i) list.Add("line " + std::to_string(i));
    EXPECT_EQ(list.Lines().size(), 127u);
    EXPECT_EQ(list.Top(), 122u);  // the view followed the chat
    list.Add("line 127");
    ASSERT_EQ(list.Lines().size(), 127u);
    EXPECT_EQ(list.Lines().front(), "line 1");
    EXPECT_EQ(list.Lines().back(), "line 127");
    EXPECT_TRUE(list.LastInView());

    list.ScrollTo(50);
    const std::string shown = list.Lines()[50];
    list.Add("line 128");
    EXPECT_FALSE(list.LastInView());
    EXPECT_EQ(list.Lines()[list.Top()], shown);  // the oldest went, the view did not move
}

// A waiting notice can end in two ways: by the first chunk of the database, which puts another
// notice in its place, or by the loss of the connection, which leaves none.
TEST_F(ClientLobbyExecuteTest, TheFirstLobbysWaitEndsWithTheFirstDatabaseChunkOrTheConnection)
{
    notifier::ShowNotice(kNoticeWaitingForServer);
    // One chunk is enough to end the wait; the database is never completed in this test.
    ChunkMessage first(44);
    first.chunk = "x";
    Server(first);
    Pump();
    // The wait gives way to the database's own notice while the rest of it comes.
    EXPECT_EQ(notifier::Codes(), std::vector<std::uint32_t>{kNoticeReceivingDatabase});

    // The receiving notice is still up, so the disconnection has two notices to clear.
    notifier::ShowNotice(kNoticeWaitingForSessionCreation);
    queue->DisconnectBecause("test");
    Pump();
    EXPECT_TRUE(notifier::Codes().empty());
    EXPECT_EQ(lobby::TitleText(), "Disconnected from server");
    lobby::RefreshPlayers();  // a late refresh keeps the title
    EXPECT_EQ(lobby::TitleText(), "Disconnected from server");
}
