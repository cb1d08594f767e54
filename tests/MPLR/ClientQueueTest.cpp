// The client's form of the message queue over a network in memory: the roster, the session catalogue
// and the client Session, the sends of the own player, damaged input from the server and departures,
// and the client loop's pumping.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/GameSettings.h"
#include "MPLR/ClientProgram.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/ClientTransfer.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Lobby.h"
#include "MPLR/Messages.h"
#include "support/MpCatalogueData.h"
#include "support/MpFakeNetwork.h"
#include "support/TempFolder.h"
#include "support/UICallLog.h"
#include "Arena/ScenarioHeader.h"
#include "annex/AnnexLists.h"
#include "annex/DatabaseSignature.h"
#include "support/AnnexTestData.h"

using mptest::Envelope;
using mptest::RawEnvelope;

namespace {

ClientData Record(const std::string& name, std::uint32_t session = 0, std::uint32_t status = 0x10)
{
    ClientData d;
    d.name = name;
    d.sessionId = session;
    d.status = status;
    d.programVersion = FormatVersion(1, 0, 10, 0);
    return d;
}

class ClientQueueTest : public ::testing::Test {
protected:
    void SetUp() override { MakeQueue(); }
    /// Bob's queue; its multiplayer logs in `logFolder` (none when empty).
    void MakeQueue(const std::string& logFolder = "")
    {
        queue.reset();
        MessageQueue::Settings s;
        s.ownName = "Bob";
        s.host = "127.0.0.1";
        s.port = "1";
        s.network = &net;
        s.logFolder = logFolder;
        queue = std::make_unique<MessageQueue>(s);
    }
    void TearDown() override
    {
        CloseCurrentSession();
        queue.reset();
    }
    /// The server sends it (on the default group unless named).
    void Server(const MessageBase& m, const std::string& group = "default") { net.Deliver("Bob", Envelope("Hub", 0, m), group); }
    void Pump()
    {
        for (int i = 0; i < 20 && queue->ProcessNetworkMessages(); ++i) {
        }
    }
    /// The lobby as the server shows it to a newcomer: the server's entry, Ann, Bob, session Alpha.
    void Meet()
    {
        Server(MsgNewPlayer("Hub"));
        Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
        Server(MsgNewPlayer("Ann"));
        Server(MsgNewPlayer("Bob"));
        Server(MsgSessionInfo(SessionInfo{1, "Alpha", 1}));
        Pump();
    }
    ClientData Player(const std::string& name)
    {
        for (const ClientData& d : queue->PlayersSnapshot())
            if (d.name == name) return d;
        return ClientData{};
    }
    bool Noticed(const std::string& text)
    {
        const auto n = queue->Notices();
        return std::find(n.begin(), n.end(), text) != n.end();
    }
    std::size_t CountNotices(const std::string& text)
    {
        const auto n = queue->Notices();
        return static_cast<std::size_t>(std::count(n.begin(), n.end(), text));
    }
    ClientData SentRecord(const mptest::Sent& s)
    {
        MsgClientStatusChange m;
        ByteReader r(s.body);
        m.Read(r);
        return m.record;
    }

    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(ClientQueueTest, TheRosterAndCatalogueComeFromTheServerAndTheClientSessionFollowsTheOwnRecord)
{
    EXPECT_TRUE(queue->PlayersSnapshot().empty());  // nothing of its own before the server speaks
    Meet();
    ASSERT_EQ(queue->PlayersSnapshot().size(), 3u);
    EXPECT_NE(Player("Hub").status & ClientData::kServer, 0u);
    SessionInfo alpha;
    ASSERT_TRUE(queue->FindSessionInfo(1, alpha));
    EXPECT_EQ(alpha.name, "Alpha");

    // A second announcement of Ann keeps the first record.
    Server(MsgClientStatusChange(Record("Ann", 0, 0x08)));
    Server(MsgNewPlayer("Ann"));
    Pump();
    EXPECT_EQ(Player("Ann").status, 0x08u);

    // Ann joins Alpha; then Bob does, and his client Session is Alpha.
    Server(MsgClientStatusChange(Record("Ann", 1)));
    Pump();
    EXPECT_TRUE(Noticed("Ann has joined session Alpha."));
    EXPECT_EQ(CurrentSession(), nullptr);
    Server(MsgClientStatusChange(Record("Bob", 1)));
    Pump();
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_EQ(CurrentSession()->name.Get(), "Alpha");
    EXPECT_EQ(queue->ClientSessionId(), 1u);
    EXPECT_TRUE(Noticed("Bob has left the lobby"));
    EXPECT_TRUE(Noticed("Bob has joined session Alpha."));

    // Back to the lobby: the Session (not running) goes at once.
    Server(MsgClientStatusChange(Record("Bob", 0)));
    Pump();
    EXPECT_TRUE(Noticed("Bob has entered the lobby."));
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(queue->ClientSessionId(), 0u);

    // State 5 of an unknown id enters nothing; of a known one removes it.
    Server(MsgSessionInfo(SessionInfo{7, "Gone", 5}));
    Server(MsgSessionInfo(SessionInfo{1, "Alpha", 5}));
    Pump();
    EXPECT_TRUE(queue->SessionInfos().empty());

    Server(MsgRemovePlayer("Ann"));
    Pump();
    EXPECT_EQ(queue->PlayersSnapshot().size(), 2u);
    EXPECT_TRUE(queue->Connected());
}

TEST_F(ClientQueueTest, SetPlayerSideSetsTheSpectatorBitOnlyForASidelessNonUmpire)
{
    Meet();
    struct Case {
        std::uint32_t status;
        std::uint16_t side;
        bool spectator;
    };
    for (const Case c : {Case{0x00, 0, true}, Case{0x10, 2, false}, Case{0x08 | 0x10, 0, false}}) {
        Server(MsgClientStatusChange(Record("Ann", 0, c.status)));
        Pump();
        net.TakeSent();
        EXPECT_TRUE(queue->SetPlayerSide(c.side, "Ann"));
        const auto sent = net.TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 4u);
        EXPECT_EQ(sent[0].destination, "default");
        const ClientData d = SentRecord(sent[0]);
        EXPECT_EQ(d.sideId, c.side);
        EXPECT_EQ((d.status & 0x10) != 0, c.spectator) << c.status << " side " << c.side;
    }
    EXPECT_FALSE(queue->SetPlayerSide(1, "Nobody"));
    EXPECT_TRUE(net.TakeSent().empty());
}

TEST_F(ClientQueueTest, TheOwnPlayersSendsNeedItsRecordAndGoToTheSession)
{
    EXPECT_FALSE(queue->SendClientStatus(4));
    EXPECT_EQ(queue->GetOwnRequestedTimeCompression(), 0);
    EXPECT_EQ(queue->GetOwnSideId(), 0);
    EXPECT_FALSE(queue->IsOwnPlayerController());
    EXPECT_TRUE(net.TakeSent().empty());

    Meet();
    EXPECT_TRUE(queue->SendClientStatus(4));
    EXPECT_EQ(queue->GetOwnRequestedTimeCompression(), 4);
    Server(MsgClientStatusChange(Record("Bob", 1, 0x01)));
    Pump();
    EXPECT_TRUE(queue->IsOwnPlayerController());
    EXPECT_TRUE(queue->SendClientStatus(8));
    EXPECT_TRUE(queue->SendClientJoinSession(0));
    const auto sent = net.TakeSent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].destination, "default");
    EXPECT_EQ(SentRecord(sent[0]).requestedCompression, 4);
    // In the session, the server has its own alert mask for Bob: Bob's program tells it its own.
    EXPECT_EQ(sent[1].destination, "default");
    EXPECT_EQ(SentRecord(sent[1]).alertCategories, Game().executiveOfficerBoxAppears);
    EXPECT_EQ(sent[2].destination, "Alpha");  // the session's own thread on the server takes it
    EXPECT_EQ(SentRecord(sent[2]).alertCategories, Game().executiveOfficerBoxAppears);
    EXPECT_EQ(sent[3].type, 42u);
    EXPECT_EQ(sent[3].destination, "default");
    MsgClientJoinSession join;
    ByteReader r(sent[3].body);
    join.Read(r);
    EXPECT_EQ(join.name, "Bob");
    EXPECT_EQ(join.value, 0u);
}

TEST_F(ClientQueueTest, DamagedInputFromTheServerDisconnectsOnceAndKeepsWhatWasApplied)
{
    const std::string longName(40, 'x');
    ByteWriter pipe, tooLong;
    pipe.str16("A|b");
    tooLong.str16(longName);
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"truncated type 7", RawEnvelope("Hub", 7, std::string("\x05\x00" "Ab", 4))},
        {"a client-only type", Envelope("Hub", 0, MsgClientJoinSession("Bob", 0))},
        {"an unknown type", RawEnvelope("Hub", 99, "")},
        {"a name with a bar", RawEnvelope("Hub", 7, pipe.Data())},
        {"a name of 40 characters", RawEnvelope("Hub", 7, tooLong.Data())},
        {"a bad envelope", std::string("\x09\x00" "Hu", 4)},
    };
    for (const auto& c : cases) {
        net.inbox.clear();
        SetUp();
        Meet();
        net.Deliver("Bob", c.payload);
        Server(MsgNewPlayer("Carl"));  // never applied: the connection ends first
        Pump();
        EXPECT_FALSE(queue->Connected()) << c.what;
        EXPECT_EQ(CountNotices("You have been disconnected from the server."), 1u) << c.what;
        EXPECT_EQ(queue->PlayersSnapshot().size(), 3u) << c.what;
        EXPECT_FALSE(queue->Problems().empty()) << c.what;
        Pump();
        EXPECT_EQ(CountNotices("You have been disconnected from the server."), 1u) << c.what;
        queue.reset();
    }
}

TEST_F(ClientQueueTest, DeparturesAreToldOnTheNextPump)
{
    Meet();
    UICallLog screens;
    const auto alerts = [&](const std::string& text) {
        std::size_t windows = 0, sounds = 0, lines = 0;
        const auto calls = screens.Calls();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].text == text && calls[i].call == UICall::StaffWindow) ++windows;
            if (calls[i].text == text && calls[i].call == UICall::MessageLine) ++lines;
            // The alert sound comes between its window and its line.
            if (calls[i].call == UICall::Sound && calls[i].value == 0x7000B && i > 0 && calls[i - 1].text == text) ++sounds;
        }
        return std::array<std::size_t, 3>{windows, sounds, lines};
    };
    queue->OnLeft("Ann");
    EXPECT_FALSE(Noticed("Ann has disconnected."));  // the receive thread only notes it
    EXPECT_EQ(screens.Count(UICall::StaffWindow), 0u);
    Pump();
    EXPECT_TRUE(Noticed("Ann has disconnected."));
    EXPECT_EQ(alerts("Ann has disconnected."), (std::array<std::size_t, 3>{1, 1, 1}));
    EXPECT_TRUE(queue->Connected());

    // Another player leaving a session is an alert; lobby comings and goings are message log lines.
    Server(MsgClientStatusChange(Record("Hub", 1, ClientData::kServer)));
    Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
    Pump();
    EXPECT_EQ(alerts("Hub has left session Alpha."), (std::array<std::size_t, 3>{1, 1, 1}));
    EXPECT_EQ(alerts("Hub has entered the lobby.")[0], 0u);
    EXPECT_TRUE(Noticed("Hub has entered the lobby."));

    // Over the real network a client hears of the server's connection only: another player's drop
    // comes as the server's type 9, told once and never for the own name.
    Server(MsgNewPlayer("Carl"));
    Pump();
    Server(MsgRemovePlayer("Carl"));
    Server(MsgRemovePlayer("Carl"));
    Server(MsgRemovePlayer("Bob"));
    Pump();
    EXPECT_EQ(alerts("Carl has disconnected."), (std::array<std::size_t, 3>{1, 1, 1}));
    EXPECT_FALSE(Noticed("Bob has disconnected."));

    queue->OnLeft("Bob");
    queue->OnLeft("Bob");
    Pump();
    Pump();
    EXPECT_EQ(CountNotices("You have been disconnected from the server."), 1u);
    EXPECT_EQ(alerts("You have been disconnected from the server."), (std::array<std::size_t, 3>{1, 1, 1}));
    EXPECT_FALSE(queue->Connected());
}

// The connection lost or ended for a fault in a session: the world closes first (its windows with it),
// then the alerts show over the lobby, which offers the reconnect. In the lobby, the lobby is left as
// it was.
TEST_F(ClientQueueTest, ALostConnectionInASessionClosesTheWorldBeforeTheAlertsAndOpensTheLobby)
{
    const std::string lost = "You have been disconnected from the server.";
    const std::string fault = "Message of type 7 from the server refused: the message does not read";
    const struct {
        const char* what;
        bool inSession, damaged;
    } cases[] = {
        {"lost in a session", true, false},
        {"lost in the lobby", false, false},
        {"a fault in a session", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net.inbox.clear();
        SetUp();
        Meet();
        lobby::CloseLobby();
        if (c.inSession) {
            Server(MsgClientStatusChange(Record("Bob", 1)));
            Pump();
            ASSERT_NE(CurrentSession(), nullptr);
        }
        UICallLog screens;
        if (c.damaged) net.Deliver("Bob", RawEnvelope("Hub", 7, std::string("\x05\x00" "Ab", 4)));
        else queue->OnLeft("Bob");
        Pump();
        EXPECT_EQ(CurrentSession(), nullptr);
        EXPECT_EQ(lobby::IsOpen(), c.inSession);
        EXPECT_TRUE(lobby::Disconnected());
        const auto calls = screens.Calls();
        const auto first = [&](UICall call, const std::string& text) {
            for (std::size_t i = 0; i < calls.size(); ++i)
                if (calls[i].call == call && calls[i].text.rfind(text, 0) == 0) return i;
            return calls.size();
        };
        const std::size_t reset = first(UICall::ResetScenario, ""), alert = first(UICall::StaffWindow, lost);
        ASSERT_LT(alert, calls.size());
        if (c.inSession) EXPECT_LT(reset, alert);
        else EXPECT_EQ(reset, calls.size());
        if (c.damaged) {
            const std::size_t faultAlert = first(UICall::StaffWindow, fault);
            EXPECT_LT(reset, faultAlert);
            EXPECT_LT(faultAlert, alert);
            EXPECT_LT(first(UICall::MessageLine, fault), calls.size());
        }
        lobby::CloseLobby();
        queue.reset();
    }
}

TEST_F(ClientQueueTest, OthersArrivalsAreToldOnceTheServerHasListedThePlayers)
{
    // What the server lists to a newcomer is who was there already.
    Meet();
    EXPECT_FALSE(Noticed("Ann has connected."));
    EXPECT_FALSE(Noticed("Hub has connected."));
    ChunkMessage firstChunk(44);
    firstChunk.last = 1;
    Server(firstChunk);
    Server(MsgNewPlayer("Carl"));
    Server(MsgNewPlayer("Carl"));  // a second announcement of a known name is no arrival
    Server(MsgNewPlayer("Bob"));   // nor is the own name
    Pump();
    EXPECT_EQ(CountNotices("Carl has connected."), 1u);
    EXPECT_FALSE(Noticed("Bob has connected."));
    EXPECT_EQ(queue->PlayersSnapshot().size(), 4u);
}

TEST(ClientVersion, TheClientsTextNamesThreePartsAndABuildOnlyWhenThereIsOne)
{
    EXPECT_EQ(ClientVersion(), FormatVersion(1, 0, 10, 0));
    const struct {
        FormatVersion v;
        const char* text;
    } cases[] = {
        {FormatVersion(1, 0, 10, 0), "Client 1.0.10"},
        {FormatVersion(1, 0, 10, 7), "Client 1.0.10 Build 7"},
        {FormatVersion(2, 3, 0, 0), "Client 2.3.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ClientVersionText(c.v), c.text);
    ScenarioHeader game;
    EXPECT_EQ(game.ProgramVersion(), FormatVersion());
    EXPECT_TRUE(game.ProgramVersionText().empty());
}

TEST_F(ClientQueueTest, AServerOfAnotherVersionEndsTheClient)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Server(MsgNewPlayer("Hub"));
    ClientData old = Record("Hub", 0, ClientData::kServer);
    old.programVersion = FormatVersion(1, 0, 9, 0);
    Server(MsgClientStatusChange(old));
    EXPECT_EXIT(Pump(), testing::ExitedWithCode(100), "Client and Server are not the same version!");
}

TEST_F(ClientQueueTest, TheLoopPumpsOnceWithoutASessionAndTwiceWithOneAndDropsAClosingOne)
{
    Meet();
    std::uint64_t before = queue->PumpCount();
    ClientLoopPass(*queue);
    EXPECT_EQ(queue->PumpCount() - before, 1u);

    // A drain stops at the message that makes the Session: Carl waits for the next pump.
    Server(MsgClientStatusChange(Record("Bob", 1)));
    Server(MsgNewPlayer("Carl"));
    queue->ProcessNetworkMessages();
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_EQ(Player("Carl").name, "");
    queue->ProcessNetworkMessages();
    EXPECT_EQ(Player("Carl").name, "Carl");

    before = queue->PumpCount();
    ClientLoopPass(*queue);
    EXPECT_EQ(queue->PumpCount() - before, 2u);

    CurrentSession()->closing = 1;
    ClientLoopPass(*queue);
    ASSERT_NE(CurrentSession(), nullptr);
    EXPECT_EQ(CurrentSession()->arena, nullptr);
    EXPECT_NE(SessionCloseCount().load(), 0u);
    ClientLoopPass(*queue);
    EXPECT_EQ(CurrentSession(), nullptr);
    EXPECT_EQ(SessionCloseCount().load(), 0u);
}

TEST(ClientScenarioSignature, TheClientReadsPastAStoredSignatureAndRefusesADamagedOne)
{
    // flag, u16 count 3, u16 3, a byte, two u32: a stored signature, then the header goes on ('Z').
    std::string stored("\x01\x03\x00\x03\x00\x00", 6);
    for (std::uint32_t v : {10u, 20u})
        for (int i = 0; i < 4; ++i) stored += static_cast<char>((v >> (8 * i)) & 0xFF);
    stored += 'Z';
    SetScenarioSignatureSkipped(true);
    ByteReader whole{std::string_view(stored)};
    EXPECT_TRUE(CheckScenarioSignature(whole));
    EXPECT_EQ(whole.u8(), 'Z');
    const std::string absent("\0Z", 2);
    ByteReader none{std::string_view(absent)};
    EXPECT_TRUE(CheckScenarioSignature(none));
    EXPECT_EQ(none.u8(), 'Z');
    const std::string cut = stored.substr(0, 6);
    ByteReader damaged{std::string_view(cut)};
    EXPECT_FALSE(CheckScenarioSignature(damaged));
    // A whole header as the writers make it reads without a database of its own.
    const std::string header = mptest::ScenarioHeaderBytes("Alpha Strike", "Blue goes first.", true);
    ScenarioHeader h;
    ByteReader r{std::string_view(header)};
    std::string error, notes;
    EXPECT_TRUE(h.Read(r, error, notes)) << error;
    SetScenarioSignatureSkipped(false);
}

// In a game the player hears only of its own session's players: strangers coming and going in the
// lobby and players leaving other sessions raise no alert and no line there; in the lobby they do.
TEST_F(ClientQueueTest, AGameInPlayHearsOnlyOfItsOwnSessionsPlayers)
{
    Meet();
    // The server has listed the players and sent its database: later ones are arrivals.
    annexdata::FillFixtureAnnexes();
    ChunkMessage database(44);
    database.chunk = BuildAnnexImage();
    database.last = 1;
    DeleteAllAnnexes();
    Server(database);
    // It is read on the worker meanwhile; what waits for it is held till then.
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    ASSERT_TRUE(pumpUntil([] { return ShipAnnex != nullptr && ShipAnnex->Count() > 0 && !mplr::WorkerReading(); }));
    Server(MsgSessionInfo(SessionInfo{2, "Beta", 1}));
    Server(MsgClientStatusChange(Record("Ann", 2)));
    Server(MsgClientStatusChange(Record("Hub", 1, ClientData::kServer)));
    Server(MsgClientStatusChange(Record("Bob", 1)));
    ASSERT_TRUE(pumpUntil([] { return CurrentSession() != nullptr; }));
    Pump();
    const std::size_t before = queue->Notices().size();
    UICallLog screens;
    for (const std::string stranger : {"Eve", "Ann1", "Zed"}) {
        Server(MsgNewPlayer(stranger));
        Server(MsgRemovePlayer(stranger));
    }
    Server(MsgClientStatusChange(Record("Ann", 0)));  // leaves Beta for the lobby
    Server(MsgRemovePlayer("Ann"));
    Pump();
    EXPECT_EQ(queue->Notices().size(), before) << queue->Notices().back();
    EXPECT_EQ(screens.Count(UICall::StaffWindow), 0u);
    // Its own session's player leaving is told, as an alert.
    Server(MsgClientStatusChange(Record("Hub", 0, ClientData::kServer)));
    EXPECT_TRUE(pumpUntil([&] { return Noticed("Hub has left session Alpha."); }));
    EXPECT_EQ(screens.Count(UICall::StaffWindow), 1u);
    CloseCurrentSession();
    annexdata::ResetAnnexes();
}

// With multiplayer logging on, the client keeps a chat log per session it plays in (named as the
// server names its own): the session's lines, not the lobby's.
TEST_F(ClientQueueTest, TheChatOfASessionIsKeptInItsChatLog)
{
    TempFolder logs("clientchat");
    MakeQueue(logs.Dir());
    Meet();
    Server(MsgChat(0, std::string("Ann (all) : in the lobby\n")));
    Server(MsgClientStatusChange(Record("Bob", 1)));
    Pump();
    ASSERT_NE(CurrentSession(), nullptr);
    Server(MsgChat(0, std::string("Ann (all) : evening all\n")), "Alpha");
    Server(MsgChat(0, std::string("Bob (all) : evening Ann\n")), "Alpha");
    Pump();
    Server(MsgClientStatusChange(Record("Bob", 0)));
    Pump();
    EXPECT_EQ(CurrentSession(), nullptr);
    queue.reset();  // the logs are written out
    EXPECT_EQ(logs.Read("Alpha.001-Bob_chat"), "Ann (all) : evening all\r\nBob (all) : evening Ann\r\n");  // a text log
}
