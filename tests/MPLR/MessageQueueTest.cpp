// The server's endpoint over a network in memory: envelopes, sender checks, refusals, the lobby.
#include "MPLR/MessageQueue.h"

#include <gtest/gtest.h>

#include "Arena/GameFile.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/MpFakeNetwork.h"
#include "MPLR/Messages.h"
#include "MPLR/ServerSession.h"
#include "Arena/CurrentSession.h"
#include "Arena/SessionFinder.h"
#include "Arena/Session.h"
#include "common/GameErrors.h"
#include "support/TempFolder.h"
#include "support/MpMessageFill.h"

using namespace std::chrono_literals;
using mptest::Envelope;
using mptest::RawEnvelope;

namespace {

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageQueue::Settings s;
        s.ownName = "Server";
        s.network = &net;
        s.maxSessions = 4;
        s.updateTimeout_ms = 50;
        s.logFolder = logs.Dir();
        queue = std::make_unique<MessageQueue>(s);
        Pump();  // registers the server's own entry
    }
    void TearDown() override { queue.reset(); }

    void Pump()
    {
        while (queue->ProcessNetworkMessages()) {
        }
    }
    // A connection appears with that name and its registration is pumped.
    void Join(const std::string& name)
    {
        queue->OnJoined(name);
        Pump();
    }
    void From(const std::string& who, const MessageBase& m, const std::string& group = "default")
    {
        net.Deliver(who, Envelope(who, 0, m), group);
    }
    std::vector<std::uint32_t> TypesTo(const std::vector<mptest::Sent>& sent, const std::string& to)
    {
        std::vector<std::uint32_t> out;
        for (const auto& s : sent)
            if (s.destination == to) out.push_back(s.type);
        return out;
    }
    ClientData Player(const std::string& name)
    {
        for (const ClientData& d : queue->PlayersSnapshot())
            if (d.name == name) return d;
        return ClientData{};
    }
    // Waits until the session thread has pumped its group.
    template <class Pred>
    bool Eventually(Pred pred)
    {
        const auto limit = std::chrono::steady_clock::now() + 10s;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    TempFolder logs{"mplogs"};
    mptest::FakeNetwork net;
    std::unique_ptr<MessageQueue> queue;
};

}  // namespace

TEST_F(MessageQueueTest, SerialsCountEverySendFromZero)
{
    net.TakeSent();  // the registration sends nothing; start clean anyway
    const std::uint32_t first = queue->Serial();
    EXPECT_EQ(first, 0u);
    queue->PostControlMessage(MsgGameOver(), "default");
    queue->PostSimMessage(MsgGameOver());
    const auto sent = net.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].serial, 0u);
    EXPECT_EQ(sent[1].serial, 1u);
    EXPECT_EQ(sent[0].sender, "Server");
    EXPECT_EQ(sent[1].destination, "default");  // no session on this thread
}

TEST_F(MessageQueueTest, RetriesARefusedSendFiftyTimesButNotForAPlayerWhoIsGone)
{
    Join("P1");
    net.TakeSent();
    net.failuresLeft = 50;
    net.attempts = 0;
    EXPECT_TRUE(queue->PostControlMessage(MsgGameOver(), "P1"));
    EXPECT_EQ(net.attempts, 51);
    net.failuresLeft = 51;
    net.attempts = 0;
    EXPECT_FALSE(queue->PostControlMessage(MsgGameOver(), "P1"));
    EXPECT_EQ(net.attempts, 51);
    net.failuresLeft = 0;
    net.attempts = 0;
    net.unreachable.insert("Gone");
    EXPECT_FALSE(queue->PostSimMessage(MsgGameOver(), "Gone"));  // logged and dropped, no exception
    EXPECT_EQ(net.attempts, 1);
}

TEST_F(MessageQueueTest, EachSendIsLoggedWordForWord)
{
    Join("P1");
    net.TakeSent();
    const std::string pad(26, ' ');  // "Server" padded to 32
    // The log's writer thread ends its lines with CR LF: wait for the new text, then compare it.
    const auto added = [&](const std::string& before, const std::string& expected) {
        Eventually([&] { return logs.Read("Server-001.EVT").size() >= before.size() + expected.size(); });
        return logs.Read("Server-001.EVT").substr(before.size());
    };
    const auto crlf = [](const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        int refusals;
        bool control;
        const char* to;
        std::string tail;
    };
    const Case cases[] = {
        {"a control message", 0, true, "P1", "\tSend complete\n\n"},
        {"a game message", 0, false, "P1", "\tSend complete.\n\n"},
        {"a control message sent at the second try", 1, true, "P1", "\tSend Failed, Retrying...\n\tSend complete\n\n"},
        {"a game message sent at the second try", 1, false, "P1", "\tSend failed, retrying...\n\tSend complete.\n\n"},
        {"a message to a player who is gone", 1, true, "Gone", "\tGone is gone; not sent\n\tDropped.\n\n"},
    };
    // The joining's own sends are in the log before the cases begin.
    if (queue->Serial() > 0) {
        char last[32];
        std::snprintf(last, sizeof last, ": Message %04u ", queue->Serial() - 1);
        ASSERT_TRUE(Eventually([&] { return logs.Read("Server-001.EVT").find(last) != std::string::npos; }));
    }
    for (const Case& c : cases) {
        const std::string before = logs.Read("Server-001.EVT");
        const std::uint32_t serial = queue->Serial();
        net.failuresLeft = c.refusals;
        if (c.control) queue->PostControlMessage(MsgGameOver(), c.to);
        else queue->PostSimMessage(MsgGameOver(), c.to);
        char number[16];
        std::snprintf(number, sizeof number, "%04u", serial);
        const std::string line = "Server" + pad + ": Message " + number + " of type " + std::to_string(MsgGameOver().GetType()) +
                                 " sent to session " + c.to + "\n";
        const std::string expected = crlf(line + c.tail);
        EXPECT_EQ(added(before, expected), expected) << c.what;
    }
    // Serials past four digits are written whole.
    net.failuresLeft = 0;
    while (queue->Serial() < 10001) queue->PostControlMessage(MsgGameOver(), "P1");
    net.TakeSent();
    const std::string expected =
        crlf("Server" + pad + ": Message 10001 of type " + std::to_string(MsgGameOver().GetType()) + " sent to session P1\n\tSend complete\n\n");
    Eventually([&] { return logs.Read("Server-001.EVT").find("Message 10000 ") != std::string::npos; });
    const std::string before = logs.Read("Server-001.EVT");
    queue->PostControlMessage(MsgGameOver(), "P1");
    EXPECT_EQ(added(before, expected), expected);
}

TEST_F(MessageQueueTest, APlayerWhoseConnectionBreaksLeavesAsADepartedOne)
{
    Join("P1");
    Join("P2");
    net.TakeSent();
    net.broken.insert("P2");
    net.attempts = 0;
    EXPECT_FALSE(queue->PostControlMessage(MsgGameOver(), "P2"));  // thrown inside, not out
    EXPECT_EQ(net.attempts, 1);
    EXPECT_EQ(Player("P2").name, "P2");  // the main thread's next pump takes it out
    Pump();
    EXPECT_EQ(Player("P2").name, "");
    EXPECT_EQ(Player("P1").name, "P1");
    bool told = false;
    for (const auto& sent : net.TakeSent()) told = told || sent.type == 9;
    EXPECT_TRUE(told);
    // A group or a name nobody has is no player: nothing leaves.
    net.broken.insert("default");
    EXPECT_FALSE(queue->PostControlMessage(MsgGameOver(), "default"));
    Pump();
    EXPECT_EQ(Player("P1").name, "P1");
}

TEST_F(MessageQueueTest, NewcomerLearnsThePlayersTheSessionsAndTheFirstDatabaseChunk)
{
    queue->SetAnnexImageBuilder([] { return std::string(kChunkSize + 5, 'd'); });
    Join("P2");
    net.TakeSent();
    std::string told;  // the server's message log
    SetGameMessageListener([&](const std::string& text) { told += text; });
    queue->OnJoined("P1");
    // Announced by the pump with the welcome, not by the network's thread: a player who comes while a
    // newcomer's welcome is being sent is announced after it, so the newcomer's client tells the arrival.
    EXPECT_TRUE(net.TakeSent().empty());
    Pump();
    SetGameMessageListener(nullptr);
    EXPECT_EQ(told, "Sending data to P1 for client P2\nSending data to P1 for client Server\n");
    auto sent = net.TakeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].destination, "default");  // the announcement to everyone first
    EXPECT_EQ(sent[0].type, 7u);
    // In name order: P1 (itself, no status), P2 and its status, Server and its status; then chunk 0.
    EXPECT_EQ(TypesTo(sent, "P1"), (std::vector<std::uint32_t>{7, 7, 4, 7, 4, 44}));
    ASSERT_FALSE(sent.empty());
    ChunkMessage chunk(44);
    ByteReader r(sent.back().body);
    chunk.Read(r);
    EXPECT_EQ(chunk.chunk.size(), kChunkSize);
    EXPECT_EQ(chunk.last, 0);
    // The next chunk goes to whoever asks, whatever the body names... as long as it is itself.
    From("P1", MsgSendAnnexChunk(1, "P1"));
    Pump();
    sent = net.TakeSent();
    ASSERT_EQ(TypesTo(sent, "P1"), (std::vector<std::uint32_t>{44}));
    ByteReader r2(sent[0].body);
    chunk.Read(r2);
    EXPECT_EQ(chunk.chunk.size(), 5u);
    EXPECT_EQ(chunk.last, 1);
    EXPECT_EQ((Player("Server").status & ClientData::kServer), ClientData::kServer);
}

TEST_F(MessageQueueTest, SenderFieldIsCutAtTheBarAndMustBeTheConnection)
{
    Join("P1");
    net.TakeSent();
    net.Deliver("P1", Envelope("P1|x", 0, MsgGetBattlesets()));
    Pump();
    EXPECT_EQ(TypesTo(net.TakeSent(), "P1"), (std::vector<std::uint32_t>{30}));
    net.Deliver("P1", Envelope("P2", 0, MsgGetBattlesets()));
    Pump();
    EXPECT_TRUE(net.TakeSent().empty());
    EXPECT_EQ(queue->Counts().refused.load(), 1u);
}

TEST_F(MessageQueueTest, InvalidTypeIsReportedAndTheNextPayloadHandled)
{
    Join("P1");
    net.TakeSent();
    net.Deliver("P1", RawEnvelope("P1", 51, ""));
    net.Deliver("P1", Envelope("P1", 1, MsgGetBattlesets()));
    Pump();
    const auto problems = queue->Problems();
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.back(), "MessageQueue:: Invalid message type : 51\n");
    EXPECT_EQ(TypesTo(net.TakeSent(), "P1"), (std::vector<std::uint32_t>{30}));
    EXPECT_EQ(queue->Counts().invalidType.load(), 1u);
}

TEST_F(MessageQueueTest, HostileInputsAreDroppedAndNothingChanges)
{
    Join("P1");
    Join("P2");
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    ASSERT_EQ(queue->SessionInfos().size(), 1u);
    const std::uint32_t alpha = queue->SessionInfos()[0].id;
    const ClientData p1Before = Player("P1");
    ASSERT_EQ(p1Before.sessionId, alpha);
    net.TakeSent();

    ClientData p1AsController = p1Before;
    p1AsController.status |= ClientData::kController;
    p1AsController.sideId = 3;
    ClientData p2Promoted = Player("P2");
    p2Promoted.status |= ClientData::kController | ClientData::kServer;
    p2Promoted.sessionId = alpha;
    ByteWriter hugeName;
    hugeName.u16(65535);
    hugeName.bytes(std::string(65535, 'n'));
    ByteWriter pastPayload;
    pastPayload.u16(200);
    pastPayload.bytes("P2");
    const std::string truncated41 = mptest::Body(MsgCreateSession("Beta", "P2"));
    struct Case {
        const char* what;
        std::string payload;
        std::string group = "default";
    };
    std::vector<Case> cases = {
        {"sender length past the payload", pastPayload.Data()},
        {"type 99", RawEnvelope("P2", 99, "")},
        {"truncated 41", RawEnvelope("P2", 41, truncated41.substr(0, truncated41.size() - 2))},
        {"a 65,535-byte name", RawEnvelope("P2", 27, hugeName.Data())},
        {"a 65,535-byte name in a server-only type", RawEnvelope("P2", 7, hugeName.Data())},
        {"30 from a client", Envelope("P2", 0, MsgBattlesetList())},
        {"40 from a client", Envelope("P2", 0, MsgSessionInfo(SessionInfo{static_cast<std::uint16_t>(alpha), "Alpha", 5}))},
        {"P1's record from P2 with the controller bit", Envelope("P2", 0, MsgClientStatusChange(p1AsController))},
        {"P2's own record with status bits and P1's session", Envelope("P2", 0, MsgClientStatusChange(p2Promoted))},
        {"42 naming P1", Envelope("P2", 0, MsgClientJoinSession("P1", 0))},
        {"41 naming P1 as creator", Envelope("P2", 0, MsgCreateSession("Beta", "P1"))},
        {"21 naming P1", Envelope("P2", 0, MsgClientJoinSession("P1", 7))},
        {"chat in P1's name", Envelope("P2", 0, MsgChat(0, std::string("P1 (all) : I give up\n")))},
        {"an empty envelope", ""},
    };
    for (Case& c : cases) net.Deliver("P2", c.payload, c.group);
    Pump();
    EXPECT_EQ(queue->SessionInfos().size(), 1u);
    EXPECT_TRUE(Player("P1").SameAs(p1Before));
    const ClientData p2 = Player("P2");
    EXPECT_EQ(p2.sessionId, 0u);
    EXPECT_EQ(p2.status & (ClientData::kController | ClientData::kServer), 0u);
    // P2's own record is taken only for what a player may set of itself (and announced as taken).
    EXPECT_EQ(queue->Counts().badEnvelope.load(), 2u);
    EXPECT_EQ(queue->Counts().invalidType.load(), 1u);
    EXPECT_EQ(queue->Counts().badBody.load(), 2u);
    EXPECT_GE(queue->Counts().refused.load(), 7u);
    // P1's next request is answered.
    From("P1", MsgGetBattlesets());
    Pump();
    EXPECT_EQ(TypesTo(net.TakeSent(), "P1"), (std::vector<std::uint32_t>{30}));
}

TEST_F(MessageQueueTest, SessionsAreCreatedJoinedHandedOverAndReaped)
{
    Join("P1");
    Join("P2");
    net.TakeSent();
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    auto infos = queue->SessionInfos();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].id, 1u);
    EXPECT_EQ(infos[0].name, "Alpha");
    EXPECT_TRUE(net.IsMember("Alpha", "P1"));
    EXPECT_NE(Player("P1").status & ClientData::kController, 0u);
    auto sent = net.TakeSent();
    EXPECT_EQ(TypesTo(sent, "P1"), (std::vector<std::uint32_t>{33}));

    // A second "Alpha" gets its id appended.
    From("P2", MsgCreateSession("Alpha", "P2"));
    Pump();
    infos = queue->SessionInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1].name, "Alpha2");
    From("P2", MsgClientJoinSession("P2", 1));
    Pump();
    EXPECT_EQ(Player("P2").sessionId, 1u);
    EXPECT_TRUE(net.IsMember("Alpha", "P2"));
    // Alpha2 lost its only member and controller: it ends and is reaped.
    EXPECT_TRUE(Eventually([&] {
        queue->ReapFinishedSessions();
        return queue->SessionInfos().size() == 1;
    }));

    // Sides are dealt by the controller; P2 may not deal P1's.
    ClientData p2 = Player("P2");
    p2.sideId = 2;
    From("P1", MsgClientStatusChange(p2), "Alpha");
    EXPECT_TRUE(Eventually([&] { return Player("P2").sideId == 2; }));
    ClientData p1 = Player("P1");
    p1.sideId = 2;
    From("P1", MsgClientStatusChange(p1), "Alpha");  // side 2 is P2's
    ClientData p1ByP2 = Player("P1");
    p1ByP2.sideId = 1;
    From("P2", MsgClientStatusChange(p1ByP2), "Alpha");
    From("P1", MsgClientAck(), "Alpha");  // a marker: once it ran, the two before it did
    EXPECT_TRUE(Eventually([&] { return net.Drained("Alpha"); }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Player("P1").sideId, 0u);

    // The controller leaves: P2 takes over; then P2 leaves and Alpha ends.
    queue->OnLeft("P1");
    EXPECT_NE(Player("P2").status & ClientData::kController, 0u);
    queue->OnLeft("P2");
    EXPECT_TRUE(Eventually([&] {
        queue->ReapFinishedSessions();
        return queue->SessionInfos().empty();
    }));
}

TEST_F(MessageQueueTest, LobbyChatReachesThePlayersInNoSession)
{
    Join("P1");
    Join("P2");
    Join("P3");
    From("P3", MsgCreateSession("Alpha", "P3"));
    Pump();
    net.TakeSent();
    From("P1", MsgChat(0, std::string("P1 (all) : hi\n\0", 15)));
    Pump();
    const auto sent = net.TakeSent();
    std::vector<std::string> to;
    for (const auto& s : sent) to.push_back(s.destination);
    EXPECT_EQ(to, (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(MessageQueueTest, SessionsAreCapped)
{
    Join("P1");
    for (int i = 0; i < 6; ++i) queue->CreateSession("S" + std::to_string(i));
    EXPECT_EQ(queue->SessionCount(), 4u);
    EXPECT_EQ(queue->CreateSession(std::string(32, 'x')), 0u);
    EXPECT_EQ(queue->CreateSession("a|b"), 0u);
}

TEST_F(MessageQueueTest, WatchdogWaitsForEveryPlayingMemberAndSendsTheLateOneBackToTheLobby)
{
    for (const char* p : {"P1", "P2", "P3", "P4"}) Join(p);
    const std::uint32_t id = queue->CreateSession("Alpha");
    ASSERT_NE(id, 0u);
    for (const char* p : {"P1", "P2", "P3"}) ASSERT_TRUE(queue->SetClientSession(p, id));
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->FindPlayer("P3")->status |= ClientData::kSkipChecks;  // never holds the session back
    }
    const auto ack = [&](const std::string& who, std::uint32_t update) {
        MsgClientAck a;
        a.name = who;
        a.value = update;
        a.Execute(*queue);
    };
    std::vector<std::string> posted;
    SetGameMessageListener([&](const std::string& text) { posted.push_back(text); });
    ServerSession* s = queue->FindSession(id);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(queue->WaitForClientAcks(*s, 100));  // nothing sent yet

    // The last number before the wrap: once all acknowledged, the next update is 1 (0 is never used).
    s->updateNumber = 0xFFFFFFFFu;
    s->awaitingAcks = true;
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 1000));
    ack("P1", 0xFFFFFFFFu);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 1010));
    ack("P2", 0xFFFFFFFFu);
    EXPECT_TRUE(queue->WaitForClientAcks(*s, 1020));
    EXPECT_EQ(s->updateNumber.load(), 1u);
    EXPECT_FALSE(s->awaitingAcks);
    EXPECT_EQ(s->waitStart_ms, 0u);

    // P2 stays silent: at the time-out it is still waited for, a millisecond later it is back in the lobby.
    s->awaitingAcks = true;
    ack("P1", 1);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 5000));
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 5050));
    EXPECT_EQ(Player("P2").sessionId, id);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 5051));
    EXPECT_EQ(Player("P2").sessionId, 0u);
    EXPECT_EQ(Player("P1").sessionId, id);
    EXPECT_EQ(posted, (std::vector<std::string>{"P2 failed to acknowlege update 1 recipt after 0.05 seconds\n"}));
    EXPECT_TRUE(queue->WaitForClientAcks(*s, 5052));
    EXPECT_EQ(s->updateNumber.load(), 2u);

    // Two late members: after the first goes, the second gets a full wait of its own (no cascade).
    ASSERT_TRUE(queue->SetClientSession("P4", id));
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->FindPlayer("P3")->status &= ~ClientData::kSkipChecks;
    }
    s->awaitingAcks = true;
    ack("P1", 2);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 6000));
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 6051));
    EXPECT_EQ(Player("P3").sessionId, 0u);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 6060));
    EXPECT_EQ(Player("P4").sessionId, id);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 6101));
    EXPECT_EQ(Player("P4").sessionId, id);
    EXPECT_FALSE(queue->WaitForClientAcks(*s, 6102));
    EXPECT_EQ(Player("P4").sessionId, 0u);
    EXPECT_TRUE(queue->WaitForClientAcks(*s, 6103));
    EXPECT_EQ(s->updateNumber.load(), 3u);
    SetGameMessageListener(nullptr);
    // The session's own thread was asked to save its game.
    EXPECT_TRUE(Eventually([&] { return logs.Read("Alpha.001-Server.EVT").find("Message of type 54 dispatched") != std::string::npos; }));
}

TEST_F(MessageQueueTest, APlayerLeavingARunningGameHasItSaved)
{
    Join("P1");
    Join("P2");
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    ASSERT_TRUE(queue->SetClientSession("P2", 1));
    queue->OnLeft("P2");  // not running yet: nothing to save
    Join("P2");
    ASSERT_TRUE(queue->SetClientSession("P2", 1));
    queue->FindSession(1)->state = 4;
    queue->OnLeft("P2");
    EXPECT_TRUE(Eventually([&] { return logs.Read("Alpha.001-Server.EVT").find("Message of type 54 dispatched") != std::string::npos; }));
    std::this_thread::sleep_for(50ms);
    const std::string log = logs.Read("Alpha.001-Server.EVT");
    EXPECT_EQ(log.find("type 54 dispatched"), log.rfind("type 54 dispatched")) << log;  // once
}

TEST_F(MessageQueueTest, TimeCompressionIsTheSmallestAskedForByThoseWhoPlay)
{
    const auto player = [](const char* name, std::uint32_t session, std::uint32_t status, std::uint16_t asks) {
        ClientData d;
        d.name = name;
        d.sessionId = session;
        d.status = status;
        d.requestedCompression = asks;
        return d;
    };
    const ClientData server = player("Hub", 1, ClientData::kServer, 1);
    const ClientData a = player("A", 1, 0, 8), b = player("B", 1, 0, 4);
    const ClientData skip = player("C", 1, ClientData::kSkipChecks, 2);
    const ClientData other = player("D", 2, 0, 1);
    const ClientData watcher = player("W", 1, ClientData::kNew | ClientData::kController, 16);
    const ClientData viewer = player("V", 1, ClientData::kNew, 32);
    struct Case {
        const char* what;
        std::vector<ClientData> players;
        std::uint32_t session;
        std::uint16_t expected;
    } cases[] = {
        {"the smallest of those who play", {server, a, b, skip, other, watcher}, 1, 4},
        {"only its own members count", {server, a, b, skip, other, watcher}, 2, 1},
        {"nobody plays: the watching controller", {server, skip, watcher, viewer}, 1, 16},
        {"nobody plays nor controls", {server, skip, viewer}, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageQueue::SettleTimeCompression(c.players, c.session), c.expected) << c.what;

    // In a running game, a player's status change settles it again.
    Join("P1");
    Join("P2");
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    ASSERT_TRUE(queue->SetClientSession("P2", 1));
    ServerSession* s = queue->FindSession(1);
    ASSERT_NE(s, nullptr);
    s->state = 4;
    {
        ThreadSafe guard(queue->PlayersLock());
        queue->FindPlayer("P1")->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
        queue->FindPlayer("P2")->status &= ~static_cast<std::uint32_t>(ClientData::kNew);
        queue->FindPlayer("P2")->requestedCompression = 10;
    }
    ClientData p1 = Player("P1");
    p1.requestedCompression = 6;
    From("P1", MsgClientStatusChange(p1));
    Pump();
    EXPECT_EQ(s->timeCompression.load(), 6u);
}

TEST_F(MessageQueueTest, TheControllerChoosesTheSessionsBattlesetAndScenario)
{
    BattlesetInfoList catalogue;
    catalogue.entries[3].displayName = "North";
    catalogue.entries[3].scenarios.entries[1] = ScenarioInfo{"A.SCN", "Alpha Strike", ""};
    catalogue.entries[4].displayName = "South";
    queue->SetCatalogue(catalogue);
    Join("P1");
    Join("P2");
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    ASSERT_TRUE(queue->SetClientSession("P2", 1));
    ServerSession* s = queue->FindSession(1);
    ASSERT_NE(s, nullptr);
    const auto sessionState = [&] {
        SessionInfo info;
        return queue->FindSessionInfo(1, info) ? info.state : 0;
    };
    // In the lobby, or from a member who does not control the session: refused.
    From("P1", MsgSelectBattleset(3));
    Pump();
    From("P2", MsgSelectBattleset(4), "Alpha");
    EXPECT_TRUE(Eventually([&] { return queue->Counts().refused.load() == 2; }));
    EXPECT_EQ(s->selectedBattleset.load(), -1);
    net.TakeSent();

    From("P1", MsgSelectBattleset(3), "Alpha");
    From("P1", MsgSelectScenario(7, 0), "Alpha");  // not in the battleset: state 2 only
    EXPECT_TRUE(Eventually([&] { return sessionState() == 2; }));
    EXPECT_EQ(s->selectedBattleset.load(), 3);
    EXPECT_EQ(s->selectedScenario.load(), -1);
    From("P1", MsgSelectScenario(1, 1), "Alpha");
    EXPECT_TRUE(Eventually([&] { return sessionState() == 3 && s->selectedScenario.load() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(TypesTo(net.TakeSent(), "Alpha"), (std::vector<std::uint32_t>{32, 28}));
    // Choosing a battleset again starts over at state 1.
    From("P1", MsgSelectBattleset(-1), "Alpha");
    EXPECT_TRUE(Eventually([&] { return sessionState() == 1; }));
    EXPECT_EQ(s->selectedBattleset.load(), 3);
}

namespace {
// Runs on whichever thread pumps it and notes the current session there.
class NoteCurrentSession : public MessageBase {
public:
    explicit NoteCurrentSession(std::atomic<Session*>& seen) : m_seen(seen) {}
    int GetType() const override { return 54; }
    void Read(ByteReader&) override {}
    void Write(ByteWriter&) const override {}
    void Execute(MessageQueue&) override
    {
        m_seen = CurrentSession();
        done = true;
    }
    static inline std::atomic<bool> done{false};

private:
    std::atomic<Session*>& m_seen;
};
}  // namespace

TEST_F(MessageQueueTest, AnIteratorWalksThePlayersByNameAndHoldsThemMeanwhile)
{
    for (const char* name : {"P2", "P1", "A3"}) Join(name);
    std::vector<std::string> names;
    std::atomic<bool> registered{false};
    std::thread other;
    {
        auto it = queue->GetAllPlayers();
        other = std::thread([&] {
            queue->RegisterPlayer("P9");
            registered = true;
        });
        for (; !it->AtEnd(); it->Next()) names.push_back(it->Get()->name);
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(registered.load()) << "a newcomer waits until the walk ends";
        it->Seek("P1");
        ASSERT_FALSE(it->AtEnd());
        EXPECT_EQ(it->Get()->name, "P1");
    }
    other.join();
    EXPECT_TRUE(registered.load());
    EXPECT_EQ(names, (std::vector<std::string>{"A3", "P1", "P2", "Server"}));
    // The main thread has no session: nobody plays a side of it.
    auto bySide = queue->FindSessionClientBySide(0);
    EXPECT_TRUE(bySide->AtEnd());
    EXPECT_EQ(bySide->Get(), nullptr);
}

namespace mplr {
ServerSession*& ThreadSession();
}

// A session's pump runs between two steps of its game: a flood of a member's messages is taken a
// bounded number at a time, so the game's next step comes; the rest waits for the next pump.
TEST_F(MessageQueueTest, ASessionsPumpTakesABoundedNumberOfMessagesAtATime)
{
    Join("P1");
    ServerSession hosted(*queue, 9, "Hosted");  // no thread: this one pumps it
    queue->UpdateSessionInfo(SessionInfo{9, "Hosted", 3});
    ASSERT_TRUE(queue->SetClientSession("P1", 9));
    for (std::uint32_t n = 1; n <= 100; ++n) net.Deliver("P1", Envelope("P1", n, MsgClientAck("P1", n)), "Hosted");
    mplr::ThreadSession() = &hosted;
    std::vector<std::uint32_t> acknowledged;
    for (int pump = 0; pump < 3; ++pump) {
        queue->ProcessNetworkMessages();
        acknowledged.push_back(Player("P1").lastAck);
    }
    mplr::ThreadSession() = nullptr;
    EXPECT_EQ(acknowledged, (std::vector<std::uint32_t>{64, 100, 100}));
}

TEST_F(MessageQueueTest, SharedCodeOnASessionThreadSeesThatSessionsGame)
{
    Session lobby;
    SetCurrentSession(&lobby);
    FindSessionsBy(ServerSession::CurrentGame);
    EXPECT_EQ(CurrentSession(), nullptr);  // the main thread hosts no game
    EXPECT_EQ(MessageQueue::GetCurrentSession(), nullptr);  // nor is it a session's
    std::atomic<Session*> seen{&lobby};
    {
        ServerSession hosted(*queue, 9, "Hosted");
        auto game = std::make_unique<Session>();
        Session* raw = game.get();
        hosted.SetGame(std::move(game));
        hosted.Start();
        hosted.Messages().Append(new NoteCurrentSession(seen));
        EXPECT_TRUE(Eventually([&] { return NoteCurrentSession::done.load(); }));
        EXPECT_EQ(seen.load(), raw);
    }
    FindSessionsBy(nullptr);
    EXPECT_EQ(CurrentSession(), &lobby);
    SetCurrentSession(nullptr);
}

TEST(MessageQueueSaves, ASessionsSaveTakesTheFirstFreeNumberAndTheListedExtension)
{
    TempFolder scenarios{"saves"};
    mptest::FakeNetwork net;
    MessageQueue::Settings s;
    s.ownName = "Server";
    s.network = &net;
    s.scenarioDir = scenarios.Dir();
    s.saveGameList = "Games|*.SAV,*.sav";
    MessageQueue queue(s);
    scenarios.Write("Alpha001.SAV", "x");
    scenarios.Write("Alpha002.SAV", "x");
    EXPECT_EQ(queue.SaveGamePath("Alpha"), scenarios.Dir() + "Alpha003.SAV");
    // Names from peers stay inside the folder.
    EXPECT_EQ(queue.SaveGamePath("../up"), scenarios.Dir() + ".._up001.SAV");
    // A path past 254 characters is not saved.
    EXPECT_EQ(queue.SaveGamePath(std::string(260, 'a')), "");
}

TEST(MessageQueueSaves, TheNumberIsProbedUnderTheNameTheSaveWrites)
{
    // The game file writer saves as ".SAV" whatever the list says: probing ".GAM" would pick 001 and
    // overwrite the older save.
    TempFolder scenarios{"saves"};
    mptest::FakeNetwork net;
    MessageQueue::Settings s;
    s.ownName = "Server";
    s.network = &net;
    s.scenarioDir = scenarios.Dir();
    s.saveGameList = "Games|*.GAM";
    MessageQueue queue(s);
    scenarios.Write("Alpha001.SAV", "x");
    const std::string path = queue.SaveGamePath("Alpha");
    EXPECT_EQ(path, scenarios.Dir() + "Alpha002.SAV");
    EXPECT_EQ(SavedGameName(path), path);
}

// A connection is a player only under a name the server admits: not its own, a session's, "default",
// a taken one or one no body could carry. What a connection without a player sends acts on nothing,
// and a record refused in part changes nothing at all.
TEST_F(MessageQueueTest, OnlyAnAdmittedNameIsAPlayerAndARefusedRecordChangesNothing)
{
    Join("P1");
    Join("P2");
    From("P1", MsgCreateSession("Alpha", "P1"));
    Pump();
    ASSERT_EQ(queue->SessionInfos().size(), 1u);
    const struct {
        std::string name;
        const char* why;
    } names[] = {
        {"Server", "the server's own name"},
        {"Alpha", "the name of a session"},
        {"default", "the name of every connection's group"},
        {"P1", "a player of that name is connected"},
        {std::string(32, 'n'), "longer than 31 characters"},
        {"a|b", "not a usable player name"},
        {"", "not a usable player name"},
    };
    for (const auto& n : names) {
        std::string why;
        EXPECT_FALSE(queue->AdmitName(n.name, why)) << n.name;
        EXPECT_EQ(why, n.why) << n.name;
    }
    std::string why;
    EXPECT_TRUE(queue->AdmitName(std::string(31, 'm'), why)) << why;
    EXPECT_EQ(Player(std::string(31, 'm')).name, std::string(31, 'm'));  // registered from then on

    // Connections that registered no player, one of them bearing the server's name, make no session.
    net.TakeSent();
    for (const std::string ghost : {"Ghost", "Server"}) {
        From(ghost, MsgCreateSession("Beta", ghost));
        From(ghost, MsgGetBattlesets());
    }
    Pump();
    EXPECT_EQ(queue->SessionInfos().size(), 1u);
    EXPECT_TRUE(net.TakeSent().empty());

    // P2 is no controller: its own record asking for a side is refused whole, what else it asks with it
    // included.
    From("P2", MsgClientJoinSession("P2", queue->SessionInfos()[0].id));
    Pump();
    const ClientData before = Player("P2");
    ClientData asked = before;
    asked.sideId = 2;
    asked.requestedCompression = 30;
    asked.alertCategories = 0x7;
    asked.optionFlags = 0x3;
    net.TakeSent();
    From("P2", MsgClientStatusChange(asked));
    Pump();
    EXPECT_TRUE(Player("P2").SameAs(before));
    EXPECT_TRUE(net.TakeSent().empty());  // nobody is told of a change, for there is none
}
