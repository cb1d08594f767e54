// The multiplayer client run as a whole under a private Xvfb beside the real server: its fatal
// configuration and connection errors, the lobby it opens once connected, and the window's close; and
// a client queue in the test process meeting another player through the real server, and one facing a
// scripted server that sends it what it must refuse.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "MPLR/AnnexImage.h"
#include "MPLR/MessageQueue.h"
#include "MPLR/Messages.h"
#include "programs/ProgramRun.h"
#include "programs/ServerLog.h"
#include "support/AnnexTestData.h"
#include "support/MpTestClient.h"
#include "support/MpMessageFill.h"
#include "support/MpRelay.h"
#include "support/MpTestServer.h"
#include "support/ProgramTestData.h"
#include "support/ScreenDriver.h"
#include "support/TempFolder.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

using namespace std::chrono_literals;
using mptest::MpTestClient;

namespace {
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";

class XEnvironment : public testing::Environment {
public:
    void SetUp() override { server = std::make_unique<XvfbServer>(); }
    void TearDown() override { server.reset(); }
    static inline std::unique_ptr<XvfbServer> server;
};
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new XEnvironment);

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    std::string out;
    for (char c : o.str())
        if (c != '\r') out += c;
    return out;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

/// A port nobody listens on (taken and let go again).
std::uint16_t FreePort()
{
    plat::Socket s = plat::Socket::CreateStream();
    if (!s.Bind(0, 0)) return 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(s.Descriptor(), reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

class ClientProgramTest : public testing::Test {
protected:
    std::string ClientLog() const { return ReadFile(client.Dir() + "debug_Q7Client_b0.txt"); }
    std::string ServerLog() const { return ServerLogText(server.Dir()); }
    /// Starts the server (its port from its log; 0 when it did not come up).
    std::uint16_t StartServer()
    {
        programdata::IniKeys keys;
        // Told apart from the client's window by its size.
        keys.videoWidth = 800;
        keys.videoHeight = 600;
        keys.extra = "ServerPort=0\nServerName=Hub\nMPLogging=ON\nMPLogDir=MPLOGS\n";
        if (!programdata::WriteProgramFolder(server.Dir(), keys)) return 0;
        std::filesystem::create_directories(server.Dir() + "SCENARIO");
        serverRun = std::make_unique<ProgramRun>(server.Dir(), std::vector<std::string>{"-T"}, ORVANEL3_SERVER_BINARY);
        return ServerListeningPort(server.Dir());
    }
    std::string ServerEvents() const
    {
        std::string all;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(server.Dir() + "MPLOGS", ec)) all += ReadFile(e.path().string());
        return all;
    }
    bool WriteClientFolder(const std::string& extra)
    {
        programdata::IniKeys keys;
        keys.extra = extra;
        if (!programdata::WriteProgramFolder(client.Dir(), keys)) return false;
        // The client loads no database at start-up: the folder has none.
        std::filesystem::remove_all(client.Dir() + "ANNEX");
        return true;
    }
    TempFolder server{"mpserver"};
    TempFolder client{"mpclient"};
    std::unique_ptr<ProgramRun> serverRun;
};

}  // namespace

TEST_F(ClientProgramTest, AMissingConnectionKeyStopsTheClientBeforeTheKeysAfterIt)
{
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\n"));
    EXPECT_EQ(ProgramRun(client.Dir(), {"-T"}).Wait(), 100);
    EXPECT_NE(ClientLog().find("ServerPort entry not found in Orvanel3.ini"), std::string::npos) << ClientLog();
    EXPECT_EQ(ClientLog().find("PlayerName entry not found"), std::string::npos);
    EXPECT_EQ(ClientLog().find("Loading Annexes"), std::string::npos);
}

TEST_F(ClientProgramTest, WithNothingListeningTheClientStopsWithinTheLimitAndLogsWhy)
{
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(port) +
                                  "\nPlayerName=Bob\nMPLogging=on\nMPLogDir=MPLOGS\n"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ProgramRun(client.Dir(), {"-T"}).Wait(60s), 100);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_NE(ClientLog().find("Failed to establish a connection with the server."), std::string::npos) << ClientLog();
    EXPECT_NE(ReadFile(client.Dir() + "MPLOGS/Bob-001.EVT").find("Failed to establish a connection with the server.  Shutting down now."),
              std::string::npos);
}

TEST_F(ClientProgramTest, TheClientConnectsOpensTheLobbyAndLeavesWhenItsWindowCloses)
{
    const std::uint16_t port = StartServer();
    ASSERT_NE(port, 0) << ServerLog();
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(port) + "\nPlayerName=Bob\n"));
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(WaitFor([&] { return ServerEvents().find("Bob joined.") != std::string::npos; }, 60s)) << ClientLog();

    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    // The lobby's title tells whom the client is connected to once the server's entry is known.
    std::string text;
    const bool titled = WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 0, 0, 640, 60));
        return text.find("Connected To Server") != std::string::npos && text.find("Hub") != std::string::npos &&
               text.find("Bob") != std::string::npos;
    }, 60s);
    EXPECT_TRUE(titled) << text;
    reader.SaveScreenshot(window, "client_lobby");
    EXPECT_EQ(ClientLog().find("Loading Annexes"), std::string::npos);

    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(60s), 0) << ClientLog();
    // Closing asked the server to take the player out of any session first.
    EXPECT_TRUE(WaitFor([&] { return ServerEvents().find("of type 42 received") != std::string::npos; }, 30s)) << ServerEvents();
    EXPECT_TRUE(WaitFor([&] { return ServerEvents().find("Bob left.") != std::string::npos; }, 30s)) << ServerEvents();
    EXPECT_TRUE(serverRun->Running());
}

TEST_F(ClientProgramTest, AServerOfAnotherVersionTakesTheLobbyAwayAndEndsTheClient)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(hub.Port()) + "\nPlayerName=Bob\n"));
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(hub.Accept(60s)) << ClientLog();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 0, 0, 640, 60));
        return text.find("Connecting") != std::string::npos;
    }, 60s)) << text;

    ClientData old;
    old.name = "Hub";
    old.status = ClientData::kServer;
    old.programVersion = FormatVersion(1, 0, 9, 0);
    ASSERT_TRUE(hub.Send(MsgNewPlayer("Hub")));
    ASSERT_TRUE(hub.Send(MsgClientStatusChange(old)));
    EXPECT_TRUE(WaitFor([&] { return ClientLog().find("Client and Server are not the same version!") != std::string::npos; }, 60s))
        << ClientLog();
    // The lobby is gone before the error shows.
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 0, 0, 640, 60));
        return text.find("Connecting") == std::string::npos && text.find("Connected") == std::string::npos;
    }, 30s)) << text;
    reader.SaveScreenshot(window, "client_version_fatal");
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(60s), 100) << ClientLog();
}

TEST_F(ClientProgramTest, ALostConnectionIsAStaffAlertAndTheClientStaysUp)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(hub.Port()) + "\nPlayerName=Bob\n"));
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(hub.Accept(60s)) << ClientLog();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    ClientData own;
    own.name = "Hub";
    own.status = ClientData::kServer;
    own.programVersion = mplr::OwnProgramVersion();
    ASSERT_TRUE(hub.Send(MsgNewPlayer("Hub")));
    ASSERT_TRUE(hub.Send(MsgClientStatusChange(own)));
    std::string text;
    ASSERT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 0, 0, 640, 60));
        return text.find("Hub") != std::string::npos;
    }, 60s)) << text;

    hub.Drop();
    // The alert opens over the lobby; the program goes on.
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 100, 100, 300, 230));
        return text.find("disconnected") != std::string::npos;
    }, 60s)) << text;
    reader.SaveScreenshot(window, "client_disconnected");
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 0, 0, 640, 60));
        return text.find("Disconnected from server") != std::string::npos;
    }, 60s)) << text;
    EXPECT_TRUE(run.Running());
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(60s), 0) << ClientLog();
}

namespace {
/// Pumps the client queue until `done` holds.
bool PumpUntil(MessageQueue& queue, const std::function<bool()>& done, std::chrono::milliseconds patience = 30s)
{
    return WaitFor([&] {
        queue.ProcessNetworkMessages();
        return done();
    }, patience);
}

bool HasNotice(MessageQueue& queue, const std::string& text)
{
    const auto n = queue.Notices();
    return std::find(n.begin(), n.end(), text) != n.end();
}

bool HasPlayer(MessageQueue& queue, const std::string& name)
{
    for (const ClientData& d : queue.PlayersSnapshot())
        if (d.name == name) return true;
    return false;
}
}  // namespace

TEST_F(ClientProgramTest, AClientQueueMeetsAnotherPlayerThroughTheRealServerAndReconnects)
{
    const std::uint16_t port = StartServer();
    ASSERT_NE(port, 0) << ServerLog();
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = std::to_string(port);
    auto queue = std::make_unique<MessageQueue>(settings);

    // The roster from the server's 7s and 4s: its own entry, then Bob.
    ASSERT_TRUE(PumpUntil(*queue, [&] { return HasPlayer(*queue, "Hub") && HasPlayer(*queue, "Bob"); }));
    MpTestClient ann(port, "Ann");
    ASSERT_TRUE(ann.Connected());
    ASSERT_TRUE(PumpUntil(*queue, [&] { return HasPlayer(*queue, "Ann"); }));
    EXPECT_TRUE(PumpUntil(*queue, [&] { return HasNotice(*queue, "Ann has connected."); }));
    // Who was there before Bob came is no news.
    EXPECT_FALSE(HasNotice(*queue, "Hub has connected."));

    // Ann creates Alpha: the catalogue hears of it; Bob joins and his client Session is Alpha.
    ASSERT_TRUE(ann.Send(MsgCreateSession("Alpha", "Ann")));
    SessionInfo alpha;
    ASSERT_TRUE(PumpUntil(*queue, [&] {
        for (const SessionInfo& i : queue->SessionInfos())
            if (i.name == "Alpha") alpha = i;
        return alpha.id != 0;
    }));
    ASSERT_TRUE(queue->SendClientJoinSession(alpha.id));
    ASSERT_TRUE(PumpUntil(*queue, [&] { return CurrentSession() != nullptr; }));
    EXPECT_EQ(CurrentSession()->name.Get(), "Alpha");
    EXPECT_TRUE(PumpUntil(*queue, [&] { return HasNotice(*queue, "Bob has joined session Alpha."); }));

    // Back to the lobby.
    ASSERT_TRUE(queue->SendClientJoinSession(0));
    EXPECT_TRUE(PumpUntil(*queue, [&] { return HasNotice(*queue, "Bob has entered the lobby."); }));
    EXPECT_EQ(CurrentSession(), nullptr);

    // An own disconnect is told once; Reconnect builds the roster again under the same name.
    queue->DisconnectBecause("the test ends the connection");
    queue->ProcessNetworkMessages();
    EXPECT_FALSE(queue->Connected());
    EXPECT_TRUE(HasNotice(*queue, "You have been disconnected from the server."));
    EXPECT_TRUE(queue->PlayersSnapshot().size() >= 3u);
    ASSERT_TRUE(queue->Reconnect());
    // Under load the server may hold the old connection's name until it notices the close.
    EXPECT_TRUE(PumpUntil(
        *queue, [&] { return HasPlayer(*queue, "Hub") && HasPlayer(*queue, "Ann") && HasPlayer(*queue, "Bob"); }, 90s));
    EXPECT_TRUE(queue->Connected());
    queue.reset();
    EXPECT_TRUE(serverRun->Running());
}

// Bob's client reaches the real server through the test relay: cutting it is a lost connection on both
// sides (Bob is told he was disconnected, the others hear Bob is gone), and once restored Bob's
// Reconnect brings the roster back through the relay.
TEST_F(ClientProgramTest, ACutRelayIsALostConnectionToBothSidesAndARestoredOneTakesTheReconnect)
{
    const std::uint16_t port = StartServer();
    ASSERT_NE(port, 0) << ServerLog();
    mptest::MpRelay relay(port);
    ASSERT_TRUE(relay.Listening());
    MpTestClient ann(port, "Ann");
    ASSERT_TRUE(ann.Connected());
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = std::to_string(relay.Port());
    auto queue = std::make_unique<MessageQueue>(settings);
    ASSERT_TRUE(PumpUntil(*queue, [&] { return HasPlayer(*queue, "Hub") && HasPlayer(*queue, "Ann") && HasPlayer(*queue, "Bob"); }));
    EXPECT_EQ(relay.Carried(), 1u);

    relay.Cut();
    EXPECT_TRUE(PumpUntil(*queue, [&] { return HasNotice(*queue, "You have been disconnected from the server."); }));
    EXPECT_FALSE(queue->Connected());
    bool gone = false;
    for (int i = 0; i < 20 && !gone; ++i) {
        const mptest::Received r = ann.Next(9, 30s);
        if (r.type != 9) break;
        auto m = r.Decode();
        const auto* removed = dynamic_cast<const MsgRemovePlayer*>(m.get());
        gone = removed != nullptr && removed->name == "Bob";
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(WaitFor([&] { return ServerEvents().find("Bob left.") != std::string::npos; }, 30s)) << ServerEvents();
    // While cut, a reconnect is refused at the relay.
    EXPECT_FALSE(queue->Reconnect());

    ASSERT_TRUE(relay.Restore());
    ASSERT_TRUE(queue->Reconnect());
    EXPECT_TRUE(PumpUntil(
        *queue, [&] { return HasPlayer(*queue, "Hub") && HasPlayer(*queue, "Ann") && HasPlayer(*queue, "Bob"); }, 90s));
    EXPECT_TRUE(queue->Connected());
    EXPECT_EQ(relay.Carried(), 1u);
    EXPECT_EQ(relay.Relayed(), 2);  // the reconnect went through the relay
    queue.reset();
    EXPECT_TRUE(serverRun->Running());
}

TEST_F(ClientProgramTest, WhatTheServerSendsWrongEndsTheConnectionWithANoticeAndReconnectRebuildsTheRoster)
{
    mptest::MpTestServer server;
    ASSERT_TRUE(server.Listening());
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = std::to_string(server.Port());
    std::unique_ptr<MessageQueue> queue;
    std::thread connecting([&] { queue = std::make_unique<MessageQueue>(settings); });
    ASSERT_TRUE(server.Accept());
    connecting.join();
    EXPECT_EQ(server.ClientName(), "Bob");

    ClientData hub;
    hub.name = "Hub";
    hub.status = ClientData::kServer;
    hub.programVersion = mplr::OwnProgramVersion();
    const auto roster = [&] {
        server.Send(MsgNewPlayer("Hub"));
        server.Send(MsgClientStatusChange(hub));
        server.Send(MsgNewPlayer("Bob"));
        return PumpUntil(*queue, [&] { return HasPlayer(*queue, "Hub") && HasPlayer(*queue, "Bob"); });
    };
    std::string header;
    for (std::uint32_t v : {NetworkFrame::kDataMagic, 10'000'001u, 0u, 0u, 0u})
        for (int i = 0; i < 4; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
    const std::string truncated = MpTestClient::Envelope("Hub", 9, MsgNewPlayer("Carl"));
    const struct {
        const char* what;
        std::function<void()> send;
        const char* reason;  // in the queue's problems
        bool clientCloses;
    } cases[] = {
        {"a frame of 10,000,001 bytes", [&] { server.SendRaw(header); }, "The connection ended: ", true},
        {"a truncated type 7", [&] { server.SendPayload(truncated.substr(0, truncated.size() - 2)); }, "type 7", true},
        {"a type only clients send", [&] { server.Send(*mptest::Filled(5)); }, "type 5", true},
        {"a plain drop", [&] { server.Drop(); }, "connection to the server ended", false},
    };
    std::size_t told = 0;
    for (const auto& c : cases) {
        if (told > 0) {
            std::thread again([&] { EXPECT_TRUE(queue->Reconnect()) << c.what; });
            ASSERT_TRUE(server.Accept()) << c.what;
            again.join();
        }
        ASSERT_TRUE(roster()) << c.what;
        EXPECT_TRUE(queue->Connected()) << c.what;
        const std::size_t known = queue->Problems().size();
        c.send();
        EXPECT_TRUE(PumpUntil(*queue, [&] { return !queue->Connected(); })) << c.what;
        ++told;
        const auto notices = queue->Notices();
        EXPECT_EQ(static_cast<std::size_t>(std::count(notices.begin(), notices.end(), "You have been disconnected from the server.")), told)
            << c.what;
        const auto problems = queue->Problems();
        EXPECT_TRUE(std::any_of(problems.begin() + static_cast<std::ptrdiff_t>(known), problems.end(),
                                [&](const std::string& p) { return p.find(c.reason) != std::string::npos; }))
            << c.what;
        // The client lets go of its end (the drop's end is the server's own).
        if (c.clientCloses) { EXPECT_TRUE(server.ClientClosed(10s)) << c.what; }
    }
    queue.reset();
}

TEST_F(ClientProgramTest, TheFirstLobbyWaitsBehindTheNoticeUntilTheServerSendsItsDatabase)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(hub.Port()) + "\nPlayerName=Bob\n"));
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(hub.Accept(60s)) << ClientLog();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    std::string text;
    // Centred, half the screen: the notice and its Quit.
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 160, 120, 320, 240));
        return text.find("Waiting for Server to Respond") != std::string::npos && text.find("Quit") != std::string::npos;
    }, 60s)) << text;
    reader.SaveScreenshot(window, "client/waiting_notice");

    ChunkMessage first(44);
    first.chunk = "x";
    ASSERT_TRUE(hub.Send(first));
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 160, 120, 320, 240));
        return text.find("Waiting for Server") == std::string::npos;
    }, 60s)) << text;
    EXPECT_TRUE(run.Running());
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(60s), 0) << ClientLog();
}

// The database in two chunks: while the server holds the second, the notice says it is being received
// and the client has asked for chunk 1; the last chunk read, the notice goes and the client stays up.
TEST_F(ClientProgramTest, TheDatabaseNoticeShowsWhileTheLastChunkIsHeldAndGoesOnceItIsRead)
{
    annexdata::FillFixtureAnnexes();
    const std::string image = BuildAnnexImage();
    annexdata::ResetAnnexes();
    ASSERT_GT(image.size(), 100u);
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(hub.Port()) + "\nPlayerName=Bob\n"));
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(hub.Accept(60s)) << ClientLog();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    ChunkMessage first(44);
    first.chunk = image.substr(0, image.size() / 2);
    ASSERT_TRUE(hub.Send(first));
    const mptest::Received asked = hub.Next(47, 60s);
    ASSERT_EQ(asked.type, 47u) << ClientLog();
    ByteReader r(asked.body);
    EXPECT_EQ(r.u32(), 1u);
    std::string text;
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 160, 120, 320, 240));
        return text.find("Receiving Database from Server") != std::string::npos;
    }, 60s)) << text;
    reader.SaveScreenshot(window, "client/receiving_database");
    ChunkMessage last(44);
    last.chunk = image.substr(image.size() / 2);
    last.last = 1;
    ASSERT_TRUE(hub.Send(last));
    EXPECT_TRUE(WaitFor([&] {
        text = JoinedText(reader.ReadText(window, 160, 120, 320, 240));
        return text.find("Database") == std::string::npos;
    }, 60s)) << text;
    EXPECT_TRUE(run.Running());
    EXPECT_EQ(hub.Next(47, 2s).type, 0u) << "nothing more is asked for";
    reader.SendDeleteWindow(window);
    EXPECT_EQ(run.Wait(60s), 0) << ClientLog();
}

// A database of 100,000 records: "Loading Database" stays up while the worker reads it, and the
// notice's Quit stops the read between records and ends the client cleanly. The test key
// "MPWorkerHoldFile" holds the read after its first list while the file exists, so the notice is there
// to be read and clicked however fast the read would be; only the Quit can end the wait.
TEST_F(ClientProgramTest, QuitWhileABigDatabaseLoadsStopsTheReadAndEndsTheClient)
{
    annexdata::FillFixtureAnnexes();
    annexdata::AddBulkFixtureRecords(100000);
    const std::string image = BuildAnnexImage();
    annexdata::ResetAnnexes();
    ASSERT_GT(image.size(), 1000000u);
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    const std::string hold = client.Dir() + "hold-the-read";
    ASSERT_TRUE(WriteClientFolder("ServerIP=127.0.0.1\nServerPort=" + std::to_string(hub.Port()) +
                                  "\nPlayerName=Bob\nMPWorkerHoldFile=" + hold + "\n"));
    std::ofstream(hold) << "held\n";
    ProgramRun run(client.Dir(), {"-T"}, ORVANEL3_BINARY);
    ASSERT_TRUE(hub.Accept(60s)) << ClientLog();
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, 640, 480, 60s);
    ASSERT_NE(window, 0u);
    // In 1 MiB chunks, each one after the client asked for it by its index.
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<std::string> slices;
    for (std::size_t at = 0; at < image.size(); at += kChunk) slices.push_back(image.substr(at, kChunk));
    ASSERT_GE(slices.size(), 2u);
    for (std::size_t index = 0; index < slices.size(); ++index) {
        ChunkMessage chunk(44);
        chunk.chunk = slices[index];
        chunk.last = index + 1 == slices.size() ? 1 : 0;
        ASSERT_TRUE(hub.Send(chunk));
        if (chunk.last) break;
        const mptest::Received asked = hub.Next(47, 60s);
        ASSERT_EQ(asked.type, 47u) << ClientLog();
        ByteReader r(asked.body);
        EXPECT_EQ(r.u32(), index + 1);
    }
    ScreenDriver screen(reader, window, 640, 480, 0);
    std::vector<TextLine> lines;
    const std::string loading = screen.Text(screen.Whole(), ScreenDriver::Has("Loading Database"), &lines, 60s);
    reader.SaveScreenshot(window, "client/loading_database");
    ASSERT_NE(loading.find("Loading Database"), std::string::npos) << loading;
    const auto [x, y] = ScreenDriver::Find(lines, "Quit");
    ASSERT_GE(x, 0) << loading;
    // Pressed once the program has read the pointer there (a press before that is taken where the pointer
    // stood) and held across a few of its mouse polls; a click lost under load is given again while the
    // client is still up. The pointer stays: the window it would be parked on is gone.
    for (int attempt = 0; attempt < 3 && run.Running(); ++attempt) {
        screen.MoveTo(x + 4, y);
        RunCommand({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(400ms);
        RunCommand({"xdotool", "mouseup", "1"});
        WaitFor([&] { return !run.Running(); }, 20s);
    }
    EXPECT_EQ(run.Wait(60s), 0) << ClientLog();
    EXPECT_TRUE(std::filesystem::exists(hold)) << "only the Quit ended the read";
    EXPECT_NE(ClientLog().find("The worker thread was stopped before its job ended"), std::string::npos) << ClientLog();
    std::filesystem::remove(hold);
}
