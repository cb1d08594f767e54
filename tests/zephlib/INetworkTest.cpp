// The TCP endpoint across real processes: this process holds one endpoint, peer processes hold theirs.
#include "zephlib/INetwork.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"
#include "zephlib/src/NetworkConnection.h"
#include "zephlib/src/NetworkServer.h"
#include "zephlib/src/NetworkShutdown.h"

using namespace std::chrono_literals;
using nettest::Peer;
using nettest::RecordingSubscriber;

namespace {

// INetwork is one shared endpoint per process, held by a count of references. The fixture keeps
// its own tally of successful creates, so that TearDown gives back exactly what a test still holds
// and the next test starts without an endpoint.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override { NetworkServer::s_listenAddress_be = htonl(INADDR_LOOPBACK); }
    void TearDown() override
    {
        while (m_references-- > 0) INetwork::Release();
    }

    // Port "0" lets the system choose a free port and the empty host makes this end the server.
    // The real port is read back into m_port for the clients to use.
    INetwork* StartServer()
    {
        INetwork* net = INetwork::Create("server", "0", &m_events, "");
        ++m_references;
        m_port = std::to_string(dynamic_cast<NetworkServer*>(net)->ListeningPort());
        return net;
    }
    // Lowers the tally together with the release; a bare INetwork::Release() on a counted endpoint
    // would make TearDown release once too often.
    void Released() { --m_references, INetwork::Release(); }

    // A peer process connected as a client named `name`.
    std::unique_ptr<Peer> Client(const std::string& name)
    {
        // The reply is awaited, so the peer's own create has finished when this returns. The
        // server's "joined" event comes separately, and tests that depend on it must take it.
        auto p = std::make_unique<Peer>();
        EXPECT_EQ(p->Ask("create " + name + " " + m_port + " 127.0.0.1", "created"), "created 0");
        return p;
    }

    // The next block of a queue as text, or "-".
    static std::string Pull(INetwork* net, const std::string& group = "default")
    {
        // The caller owns the returned array, hence the delete[]. The text is built from the size,
        // not from a terminator.
        std::uint32_t size = 0;
        char* block = group == "default" ? net->Receive(size) : net->Receive(size, group);
        std::string s = block != nullptr ? std::string(block, size) : "-";
        delete[] block;
        return s;
    }

    // The endpoint calls into this from its own threads. It is a member, so it is still alive when
    // TearDown releases the endpoint.
    RecordingSubscriber m_events;
    std::string m_port;
    // Successful INetwork::Create calls not yet released. A create that throws takes no reference
    // and must not be counted.
    int m_references = 0;
};

}  // namespace

TEST_F(NetworkTest, SecondAndThirdClientOfOneNameGetUniqueNames)
{
    StartServer();
    auto a = Client("N");
    // Waiting for each join before starting the next client fixes the order in which the suffixes
    // are given out: N, then N1, then N2.
    EXPECT_EQ(m_events.events.Take("joined"), "joined N");
    auto b = Client("N");
    EXPECT_EQ(m_events.events.Take("joined"), "joined N1");
    // The client asked for N and learns of N1 as a rename, which is followed by a join under the
    // final name.
    EXPECT_EQ(b->Take("renamed"), "renamed N N1");
    EXPECT_EQ(b->Take("joined"), "joined N1");
    auto c = Client("N");
    EXPECT_EQ(m_events.events.Take("joined"), "joined N2");
    EXPECT_EQ(c->Take("joined"), "joined N2");
    // The first client keeps its name and hears of no rename.
    EXPECT_EQ(a->Count("renamed"), 0u);
    // The server's subscriber hears only the final name, so the suffix is no rename on this side.
    EXPECT_EQ(m_events.events.Count("renamed"), 0u);
}

TEST_F(NetworkTest, SimultaneousAnnouncementsNeverShareAName)
{
    StartServer();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 6; ++i) {
        peers.push_back(std::make_unique<Peer>());
        // Command does not wait for a reply as Ask does, so the six peers start up and announce
        // themselves side by side.
        peers.back()->Command("create Same " + m_port + " 127.0.0.1");
    }
    std::set<std::string> names;
    // Which peer gets which suffix is open, so the names are gathered in a set. Two peers sharing
    // a name would leave fewer than six entries and fail the comparison.
    for (int i = 0; i < 6; ++i) names.insert(m_events.events.Take("joined"));
    EXPECT_EQ(names, (std::set<std::string>{"joined Same", "joined Same1", "joined Same2", "joined Same3", "joined Same4",
                                            "joined Same5"}));
}

TEST_F(NetworkTest, GroupAndDefaultRouting)
{
    INetwork* net = StartServer();
    auto a = Client("A");
    auto b = Client("B");
    // Both joins must be in before the routing starts, because AddToGroup and Send look
    // connections up by name.
    m_events.events.Take("joined");
    m_events.events.Take("joined");

    EXPECT_TRUE(net->AddToGroup("G", "A"));
    EXPECT_FALSE(net->AddToGroup("G", "nobody"));
    EXPECT_TRUE(net->Send(2, "g1", "G"));
    EXPECT_EQ(a->ReceiveText("G"), "g1");
    // In the command "-" stands for the default queue; in the reply it means that nothing was
    // there. The group message must not show up in the default queue as well.
    EXPECT_EQ(a->Ask("recv -", "recv"), "recv -");

    EXPECT_TRUE(net->Send(2, "d1", "A"));  // to one connection: lands in its default queue
    EXPECT_EQ(a->ReceiveText("-"), "d1");
    // A is still a member of G, yet a message addressed to A by name must not end up in the queue
    // of G.
    EXPECT_EQ(a->Ask("recv G", "recv"), "recv -");

    EXPECT_TRUE(net->Send(3, "all", "default"));
    EXPECT_EQ(a->ReceiveText("-"), "all");
    EXPECT_EQ(b->ReceiveText("-"), "all");
    EXPECT_EQ(b->Ask("recv -", "recv"), "recv -");  // B never saw the group or the direct message

    EXPECT_FALSE(net->Send(1, "x", "no-such-group"));
    EXPECT_FALSE(net->Send(1, "x", std::string(33, 'g')));  // no frame a receiver must refuse
    // An empty block is refused even for "default", the one target that otherwise accepts a send
    // with nobody connected.
    EXPECT_FALSE(net->Send(0, "", "default"));

    // Client to server, and a client joining a group of its own accord.
    EXPECT_EQ(b->Ask("send default up", "sent"), "sent 1");
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(Pull(net), "up");
    // A client asking to join a group of its own accord is not made a member.
    EXPECT_EQ(b->Ask("join H x", "join"), "join 1");
    // The data frame serves as a marker. It travels behind the join on the same connection, so
    // once it has arrived the join has been handled, and the membership check below cannot simply
    // be too early.
    EXPECT_EQ(b->Ask("send default after-join", "sent"), "sent 1");
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(Pull(net), "after-join");
    EXPECT_FALSE(dynamic_cast<NetworkServer*>(net)->Tables().groups.IsMember("H", "B"));
    EXPECT_FALSE(net->Send(2, "h1", "H"));
    // Here the client's own end refuses the 33-byte group name, so the send already fails on that
    // side.
    EXPECT_EQ(b->Ask("send " + std::string(33, 'q') + " x", "sent"), "sent 0");

    // A data frame for a group the sender is not in (here: no group at all) is dropped on arrival.
    EXPECT_EQ(b->Ask("send nogroup lost", "sent"), "sent 1");
    // The client reports success for both sends, since the drop happens at the server. "next"
    // follows "lost" on the same connection, so its arrival shows that "lost" was dealt with and
    // is not merely late.
    EXPECT_EQ(b->Ask("send default next", "sent"), "sent 1");
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(Pull(net), "next");
    EXPECT_EQ(Pull(net, "nogroup"), "-");

    // When the last member leaves, the group and its queue go.
    EXPECT_TRUE(net->RemoveFromGroup("G", "A"));
    // With its only member gone, G is treated like a group that never existed, and the send fails.
    EXPECT_FALSE(net->Send(2, "g2", "G"));
    EXPECT_EQ(Pull(net, "G"), "-");
}

TEST_F(NetworkTest, SendToDefaultWithoutConnectionsSucceeds)
{
    INetwork* net = StartServer();
    // Sending to everyone when there is no one counts as success, unlike a send to an unknown
    // group or name, which returns false.
    EXPECT_TRUE(net->Send(3, "abc", "default"));
}

TEST_F(NetworkTest, EachEndedConnectionIsReportedOnce)
{
    StartServer();
    auto a = Client("A");
    auto b = Client("B");
    m_events.events.Take("joined");
    m_events.events.Take("joined");
    a->Ask("release", "released");  // orderly close
    b->Kill();                      // abrupt close
    // The two connections end on their own, in either order, so the reports are compared as a set.
    std::set<std::string> left{m_events.events.Take("left"), m_events.events.Take("left")};
    EXPECT_EQ(left, (std::set<std::string>{"left A", "left B"}));
    // Gives a second report of the same end time to show up; without the pause the count below
    // could pass too early.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_events.events.Count("left"), 0u);
}

TEST_F(NetworkTest, DataSentJustBeforeCloseIsReadFirst)
{
    INetwork* net = StartServer();
    {
        plat::Socket raw = nettest::ConnectRaw(static_cast<std::uint16_t>(std::stoi(m_port)));
        // The name and the data go out in one write and the socket closes right after, so the
        // server may find the data and the end of the stream together. It has to finish reading
        // before it reports the end.
        const std::string bytes = nettest::FrameBytes(0, NetworkFrame::kName, "", "Raw") +
                                  nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "default", "last words");
        ASSERT_EQ(raw.Send(bytes.data(), bytes.size()).bytes, static_cast<long>(bytes.size()));
    }  // closed at once
    EXPECT_EQ(m_events.events.Take("joined"), "joined Raw");
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(m_events.events.Take("left"), "left Raw");
    // The block is pulled after "left" was reported: a queue keeps what a connection delivered
    // even when that connection is gone.
    EXPECT_EQ(Pull(net), "last words");
}

TEST_F(NetworkTest, MalformedFramesEndOnlyTheirConnection)
{
    INetwork* net = StartServer();
    auto good = Client("Good");
    EXPECT_EQ(m_events.events.Take("joined"), "joined Good");
    const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(m_port));

    // closeAfter marks input that is wrong only because it stops. While the connection stays open,
    // a partial header could still be completed, so the test has to end the stream itself.
    struct Case { const char* name; std::string bytes; bool closeAfter; };
    // The huge length keeps the 4 bytes of the magic, then puts F0 FF FF FF where the payload size
    // goes, which is 4294967280 in little-endian order, and fills the rest of the 20-byte header
    // with 12 zeros. The truncated case sends 9 of those 20 bytes.
    const Case cases[] = {
        {"bad magic", nettest::FrameBytes(0xDEADBEEF, 0, "default", "abc"), false},
        {"huge length", nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "", "").substr(0, 4) + std::string("\xF0\xFF\xFF\xFF", 4) +
                            std::string(12, '\0'), false},
        {"long group name", nettest::FrameBytes(NetworkFrame::kDataMagic, 0, std::string(40, 'g'), "abc"), false},
        {"truncated header", nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "", "abc").substr(0, 9), true},
        {"garbage", std::string(64, '\x7F'), false},
    };
    for (const auto& c : cases) {
        plat::Socket raw = nettest::ConnectRaw(port);
        // The connection names itself first, so that its end is reported under a name and can be
        // told apart from the good client.
        const std::string hello = nettest::FrameBytes(0, NetworkFrame::kName, "", "Bad");
        ASSERT_EQ(raw.Send(hello.data(), hello.size()).bytes, static_cast<long>(hello.size()));
        EXPECT_EQ(m_events.events.Take("joined"), "joined Bad") << c.name;
        ASSERT_EQ(raw.Send(c.bytes.data(), c.bytes.size()).bytes, static_cast<long>(c.bytes.size()));
        if (c.closeAfter) raw.Shutdown();
        else EXPECT_TRUE(nettest::ClosedByPeer(raw, 30s)) << c.name;
        // Waiting for this also frees the name: if the next round announced "Bad" too early, it
        // would join as "Bad1".
        EXPECT_EQ(m_events.events.Take("left"), "left Bad") << c.name;
        // The server still serves the well-behaved client.
        EXPECT_EQ(good->Ask("send default ok", "sent"), "sent 1") << c.name;
        // Takes the event of the good client's block, so that the final count of messages stands
        // for the bad frames alone.
        m_events.events.Take("message");
            EXPECT_EQ(Pull(net), "ok") << c.name;
        EXPECT_TRUE(net->Send(4, "back", "Good"));
        EXPECT_EQ(good->ReceiveText("-"), "back") << c.name;
    }
    EXPECT_EQ(m_events.events.Count("message"), 0u);  // nothing of the bad frames was delivered
}

namespace {
// A raw client that announces `name` and then reads nothing.
plat::Socket SleepyClient(const std::string& port, const std::string& name)
{
    // The caller must keep the returned socket open. Closing it would end the connection for a
    // different reason than the limits under test.
    plat::Socket raw = nettest::ConnectRaw(static_cast<std::uint16_t>(std::stoi(port)));
    const std::string hello = nettest::FrameBytes(0, NetworkFrame::kName, "", name);
    EXPECT_EQ(raw.Send(hello.data(), hello.size()).bytes, static_cast<long>(hello.size()));
    return raw;
}
}  // namespace

TEST_F(NetworkTest, PeerThatFallsBehindIsEndedWithoutHoldingUpSends)
{
    // The limits are static and shared by the whole process, so they are saved here and put back
    // below for the tests that follow.
    const int stall = NetworkConnection::s_sendStall_ms;
    const std::size_t bound = NetworkConnection::s_maxQueuedOutBytes;
    NetworkConnection::s_sendStall_ms = 60000;  // only the queue's bound ends the sleeper here
    // 4 MiB, which is 16 of the 256 KiB blocks sent below, on top of what the socket buffers take.
    NetworkConnection::s_maxQueuedOutBytes = 4u << 20;
    INetwork* net = StartServer();
    auto good = Client("Good");
    EXPECT_EQ(m_events.events.Take("joined"), "joined Good");
    plat::Socket raw = SleepyClient(m_port, "Sleepy");
    EXPECT_EQ(m_events.events.Take("joined"), "joined Sleepy");

    std::vector<char> block(256 * 1024, 'z');
    bool raised = false;
    auto slowest = std::chrono::steady_clock::duration::zero();
    int sent = 0;
    int got = 0;
    // 400 blocks come to 100 MiB, a ceiling that ends the loop if the bound never takes effect.
    // The loop normally stops at the first send that raises.
    for (; sent < 400 && !raised; ++sent) {
        const auto t0 = std::chrono::steady_clock::now();
        try {
            net->Send(static_cast<std::uint32_t>(block.size()), block.data(), "default");
        } catch (const TCPexception& e) {
            // Send raises when it ends a connection that is over its bound, but the block still
            // goes to the other connections, as the count at the end shows.
            EXPECT_EQ(e.GetDescription(), "Socket error in Send operation");
            raised = true;
        }
        slowest = std::max(slowest, std::chrono::steady_clock::now() - t0);
        // The reader takes each block before the next, so on a busy machine only the sleeper falls behind.
        if (!raised && good->ReceiveText("-") != "-") ++got;
    }
    EXPECT_TRUE(raised);
    EXPECT_LT(slowest, 5s);  // a queue, never the sleeper's socket, takes each send
    EXPECT_EQ(m_events.events.Take("left"), "left Sleepy");
    NetworkConnection::s_sendStall_ms = stall;
    NetworkConnection::s_maxQueuedOutBytes = bound;
    // The reading client got every block, including the one whose send raised.
    EXPECT_TRUE(net->Send(3, "end", "default"));
    // Reads on until "end", which the server sent last. If the send of block 31 raised, sent is 31
    // while got is 30, because the loop above skips the read after a raise; the missing block is
    // picked up here and both are 31.
    for (std::string r; (r = good->ReceiveText("-", 30s)) != "-" && r != "end";) ++got;
    EXPECT_EQ(got, sent);
}

TEST_F(NetworkTest, PeerThatTakesNothingForTheStallLimitIsEnded)
{
    const int stall = NetworkConnection::s_sendStall_ms;
    // 300 ms without progress should now end the connection, while the queue's bound stays at its
    // usual value.
    NetworkConnection::s_sendStall_ms = 300;
    INetwork* net = StartServer();
    plat::Socket raw = SleepyClient(m_port, "Sleepy");
    EXPECT_EQ(m_events.events.Take("joined"), "joined Sleepy");
    std::vector<char> block(256 * 1024, 'z');
    // Enough to fill the socket's buffers, far under the queue's bounds: sends return at once.
    const auto t0 = std::chrono::steady_clock::now();
    // 64 blocks of 256 KiB make 16 MiB for a peer that reads nothing.
    for (int i = 0; i < 64; ++i) {
        try {
            net->Send(static_cast<std::uint32_t>(block.size()), block.data(), "Sleepy");
        } catch (const TCPexception&) {
            break;  // already ended
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_EQ(m_events.events.Take("left", 30s), "left Sleepy");
    // Once the end was reported the name is unknown, so the send returns false instead of raising.
    EXPECT_FALSE(net->Send(3, "end", "Sleepy"));
    NetworkConnection::s_sendStall_ms = stall;
}

TEST_F(NetworkTest, WhatWasSentBeforeTheReleaseReachesThePeer)
{
    INetwork* net = StartServer();
    auto peer = Client("Last");
    EXPECT_EQ(m_events.events.Take("joined"), "joined Last");
    std::vector<char> block(1024 * 1024, 'q');
    // 8 MiB are handed over before the release, and the test reads none of it from the peer until
    // the release has returned.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(net->Send(static_cast<std::uint32_t>(block.size()), block.data(), "Last"));
    EXPECT_TRUE(net->Send(7, "goodbye", "Last"));
    // The release must not throw away queued data: all eight blocks and the final text have to
    // reach the peer before its connection closes.
    Released();
    int blocks = 0;
    std::string r;
    while ((r = peer->ReceiveText("-", 30s)) != "-" && r != "goodbye") ++blocks;
    // The loop ends on "goodbye" or on "-" after 30 seconds without data, so both the count and
    // the last text are checked.
    EXPECT_EQ(blocks, 8);
    EXPECT_EQ(r, "goodbye");
}

TEST_F(NetworkTest, ReleasingTheServerReportsEveryClientAndWaits)
{
    StartServer();
    auto a = Client("A");
    auto b = Client("B");
    m_events.events.Take("joined");
    m_events.events.Take("joined");
    Released();
    // Count does not wait as Take does. Both reports must therefore have been made by the time the
    // release returned.
    EXPECT_EQ(m_events.events.Count("left"), 2u);
    // No connection thread may outlive the release, or it could still call a subscriber that the
    // program has already destroyed.
    EXPECT_EQ(NetworkConnection::RunningThreads(), 0);
    // Each client hears of the loss under its own name, and its later sends fail without raising.
    EXPECT_EQ(a->Take("left"), "left A");
    EXPECT_EQ(a->Ask("send default x", "sent"), "sent 0");
}

TEST_F(NetworkTest, ClientOfAServerThatClosesLosesItsConnection)
{
    // The roles are swapped here: the peer process holds the server and this process is the
    // client.
    Peer server;
    const std::string created = server.Ask("create S 0 -", "created");
    ASSERT_EQ(created.rfind("created ", 0), 0u);
    // The reply is "created " followed by the port. The prefix is 8 characters long, so "created
    // 40001" gives "40001".
    const std::string port = created.substr(8);
    INetwork* net = INetwork::Create("Me", port, &m_events, "127.0.0.1");
    ++m_references;
    EXPECT_EQ(server.Take("joined"), "joined Me");
    EXPECT_EQ(server.Ask("send default kept", "sent"), "sent 1");
    // The block has to be in before the server goes, since the last check reads it after the
    // connection has ended.
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(server.Ask("release", "released"), "released");
    EXPECT_EQ(m_events.events.Take("left"), "left Me");
    EXPECT_FALSE(net->Send(1, "x", "default"));
    // With the connection gone, the client's group calls fail as its sends do.
    EXPECT_FALSE(net->AddToGroup("G", ""));
    EXPECT_EQ(Pull(net), "kept");  // what arrived stays readable
}

TEST_F(NetworkTest, ConnectFailureThenRetry)
{
    // A port that was just free: nothing listens there.
    plat::Socket probe = plat::Socket::CreateStream();
    // Binding to port 0 yields a free port number. The socket is closed again before the connect,
    // so the number is known but unattended.
    ASSERT_TRUE(probe.Bind(htonl(INADDR_LOOPBACK), 0));
    const std::string port = std::to_string(probe.LocalPort());
    probe.Close();
    try {
        INetwork::Create("Me", port, &m_events, "127.0.0.1");
        // Reached only if the create wrongly succeeds; counting it lets TearDown still release the
        // endpoint.
        ++m_references;
        FAIL() << "connected to nothing";
    } catch (const TCPexception& e) {
        EXPECT_EQ(e.GetDescription(), "Could not establish connection to address");
    }
    // With no listener on the port, each of these must throw, whether the text is refused as an
    // address or the connect itself fails.
    for (const char* host : {"localhost", "127.0.0.1.5", ""}) {
        // An empty host asks for a server and not for a client, so that entry is passed over.
        if (*host == '\0') continue;
        EXPECT_THROW(INetwork::Create("Me", port, &m_events, host), TCPexception) << host;
    }
    Peer server;
    const std::string created = server.Ask("create S 0 -", "created");
    // The failed attempts must leave no half-made endpoint, or this create would be measured
    // against its role and port.
    INetwork* net = INetwork::Create("Me", created.substr(8), &m_events, "127.0.0.1");
    ++m_references;
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(server.Take("joined"), "joined Me");
}

TEST_F(NetworkTest, CreateSharesOneEndpointAndRefusesAnotherRoleOrPort)
{
    INetwork* first = StartServer();
    // The port is compared as it was requested, "0", and not as the number the system chose. A
    // different name or subscriber does not stand in the way of sharing the endpoint.
    EXPECT_EQ(INetwork::Create("other name", "0", nullptr, ""), first);
    ++m_references;
    // Another port is refused, and so is a host, which would make this end a client. Neither call
    // takes a reference, so the count stays at two.
    EXPECT_THROW(INetwork::Create("x", "1", nullptr, ""), TCPexception);
    EXPECT_THROW(INetwork::Create("x", m_port, nullptr, "127.0.0.1"), TCPexception);
    Released();
    EXPECT_TRUE(first->Send(1, "x", "default"));  // still alive after the first release
    // The second release drops the last reference and ends the endpoint, so that the next create
    // builds a new one.
    Released();
    INetwork* again = StartServer();
    // Checked against null and not against the first pointer, because a new object may be placed
    // at the same address.
    EXPECT_NE(again, nullptr);
}

TEST_F(NetworkTest, ServerThatCannotBindFailsToCreate)
{
    plat::Socket holder = plat::Socket::CreateStream();
    ASSERT_TRUE(holder.Bind(htonl(INADDR_LOOPBACK), 0));
    // The holder both binds and listens, so the port is taken for as long as this socket lives.
    ASSERT_TRUE(holder.Listen(1));
    try {
        INetwork::Create("server", std::to_string(holder.LocalPort()), &m_events, "");
        ++m_references;
        FAIL() << "bound a port in use";
    } catch (const TCPexception& e) {
        EXPECT_EQ(e.GetDescription(), "Could not bind socket to address");
    }
    // The port must be a number; a service name is refused.
    EXPECT_THROW(INetwork::Create("server", "http", &m_events, ""), TCPexception);
    EXPECT_NE(StartServer(), nullptr);  // nothing was left behind
}

namespace {
// Stays inside OnJoined until let go (or a minute passes, so a failing test still ends).
class StuckSubscriber : public RecordingSubscriber {
public:
    void OnJoined(const std::string& name) override
    {
        // Recorded before the wait begins, so the test can take "joined" and know that the receive
        // thread is now held inside this callback.
        RecordingSubscriber::OnJoined(name);
        const auto limit = std::chrono::steady_clock::now() + 60s;
        while (!letGo && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    }
    // Set by the test's thread and polled by the receive thread, hence atomic.
    std::atomic<bool> letGo{false};
};
}  // namespace

TEST_F(NetworkTest, ReleaseDoesNotHangOnAStuckReceiveThread)
{
    const int wait = g_networkCloseWait_ms;
    // The release waits this long for threads that do not finish. 300 ms keeps the test short and
    // sets the result clearly apart from the usual wait.
    g_networkCloseWait_ms = 300;
    StuckSubscriber stuck;
    // Created without StartServer because it needs the stuck subscriber. The reference is not
    // counted, which is why the bare INetwork::Release() below is the right call.
    INetwork* net = INetwork::Create("server", "0", &stuck, "");
    m_port = std::to_string(dynamic_cast<NetworkServer*>(net)->ListeningPort());
    auto a = Client("A");
    EXPECT_EQ(stuck.events.Take("joined"), "joined A");
    const auto t0 = std::chrono::steady_clock::now();
    INetwork::Release();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 8s);  // well below the usual 10 s wait
    g_networkCloseWait_ms = wait;
    stuck.letGo = true;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    // The thread that was left behind is still inside the local subscriber. The test waits for it
    // to go, so that the subscriber is not destroyed under it.
    while (NetworkConnection::RunningThreads() != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(NetworkConnection::RunningThreads(), 0);
    EXPECT_EQ(stuck.events.Count("left"), 0u);  // cut off: no calls after the release returned
    // A fresh endpoint starts clean.
    EXPECT_NE(StartServer(), nullptr);
}

TEST_F(NetworkTest, NamesAndGroupsFromPeersAreBounded)
{
    INetwork* net = StartServer();
    // Refers to the server's own table, so it is valid only until the endpoint is released.
    auto& groups = dynamic_cast<NetworkServer*>(net)->Tables().groups;
    const std::uint16_t port = static_cast<std::uint16_t>(std::stoi(m_port));
    const std::string longest(NetworkConnection::kMaxAnnouncedName, 'a');

    // One byte over the limit ends the connection before anyone hears of the name.
    plat::Socket tooLong = nettest::ConnectRaw(port);
    const std::string refused = nettest::FrameBytes(0, NetworkFrame::kName, "", longest + "b");
    ASSERT_EQ(tooLong.Send(refused.data(), refused.size()).bytes, static_cast<long>(refused.size()));
    EXPECT_TRUE(nettest::ClosedByPeer(tooLong, 30s));

    plat::Socket raw = nettest::ConnectRaw(port);
    // One valid name of the longest length, two join requests with group names of 33 and 32 bytes,
    // and a data frame that marks the end. Since the data arrives, neither request ended the
    // connection.
    const std::string bytes = nettest::FrameBytes(0, NetworkFrame::kName, "", longest) +
                              nettest::FrameBytes(0, NetworkFrame::kJoinedGroup, "", std::string(33, 'g')) +
                              nettest::FrameBytes(0, NetworkFrame::kJoinedGroup, "", std::string(32, 'h')) +
                              nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "default", "still here");
    ASSERT_EQ(raw.Send(bytes.data(), bytes.size()).bytes, static_cast<long>(bytes.size()));
    EXPECT_EQ(m_events.events.Take("joined", 30s), "joined " + longest);
    EXPECT_EQ(m_events.events.Take("message", 30s), "message");  // after both joins: frames go in order
    EXPECT_EQ(Pull(net), "still here");
    EXPECT_FALSE(groups.Exists(std::string(33, 'g')));
    EXPECT_FALSE(groups.Exists(std::string(32, 'h')));  // the server end takes no joins from clients
    EXPECT_EQ(m_events.events.Count("joined"), 0u);  // the refused name never joined

    // A client refuses to announce a name the server would refuse.
    Peer peer;
    // The peer's create fails as a whole, so a name one byte too long never leads to a usable
    // client.
    EXPECT_EQ(peer.Ask("create " + longest + "b " + m_port + " 127.0.0.1", "error"),
              "error Could not establish connection to address");
}

TEST_F(NetworkTest, ClientTakesAssignedNamesUpToTheLimitWithASuffix)
{
    struct Case {
        std::size_t length;
        bool taken;
    };
    // A client may be given a longer name than it may announce: the server can add a suffix to a
    // name that already has the full length. The two cases sit exactly at that sum and one byte
    // above it.
    const Case cases[] = {{NetworkConnection::kMaxAnnouncedName + NetworkConnection::kMaxNameSuffix, true},
                          {NetworkConnection::kMaxAnnouncedName + NetworkConnection::kMaxNameSuffix + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // A stand-in server that assigns the client a name of that length.
        plat::Socket listener = plat::Socket::CreateStream();
        ASSERT_TRUE(listener.Bind(htonl(INADDR_LOOPBACK), 0));
        ASSERT_TRUE(listener.Listen(1));
        // Declared inside the loop, so the endpoint has to be released at the end of each round,
        // before this goes out of scope.
        RecordingSubscriber events;
        // Returns before the listener has accepted, because the system completes the handshake for
        // a listening socket. One thread can therefore play both ends in turn.
        INetwork* net = INetwork::Create("Me", std::to_string(listener.LocalPort()), &events, "127.0.0.1");
        ++m_references;
        ASSERT_EQ(listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr, 30000),
                  plat::SocketWaitResult::Ready);
        plat::Socket server = listener.Accept();
        const std::string assigned(c.length, 'z');
        const std::string frame = nettest::FrameBytes(0, NetworkFrame::kName, "", assigned);
        ASSERT_EQ(server.Send(frame.data(), frame.size()).bytes, static_cast<long>(frame.size()));
        if (c.taken) {
            EXPECT_EQ(events.events.Take("renamed", 30s), "renamed Me " + assigned);
            EXPECT_EQ(events.events.Take("joined", 30s), "joined " + assigned);
            EXPECT_TRUE(net->Send(2, "ok", "default"));
        } else {
            // The name that is too long is never taken on: the client reports its end under the
            // old name, with no rename before it.
            EXPECT_EQ(events.events.Take("left", 30s), "left Me");
            EXPECT_FALSE(net->Send(2, "no", "default"));
            EXPECT_EQ(events.events.Count("renamed"), 0u);
        }
        Released();
    }
}

TEST_F(NetworkTest, ARenamedConnectionTakesItsGroupsAlong)
{
    INetwork* net = StartServer();
    auto& groups = dynamic_cast<NetworkServer*>(net)->Tables().groups;
    {
        plat::Socket raw = nettest::ConnectRaw(static_cast<std::uint16_t>(std::stoi(m_port)));
        const std::string hello = nettest::FrameBytes(0, NetworkFrame::kName, "", "Old");
        ASSERT_EQ(raw.Send(hello.data(), hello.size()).bytes, static_cast<long>(hello.size()));
        EXPECT_EQ(m_events.events.Take("joined", 30s), "joined Old");
        EXPECT_TRUE(net->AddToGroup("G", "Old"));
        // Under the default admission a second name frame renames the connection. A server with
        // strict names ends it instead.
        const std::string rename = nettest::FrameBytes(0, NetworkFrame::kName, "", "New");
        ASSERT_EQ(raw.Send(rename.data(), rename.size()).bytes, static_cast<long>(rename.size()));
        EXPECT_EQ(m_events.events.Take("renamed", 30s), "renamed Old New");
        EXPECT_TRUE(groups.IsMember("G", "New"));
        EXPECT_FALSE(groups.IsMember("G", "Old"));
    }
    // Its end takes the group with it: nobody who is called Old later inherits the membership.
    EXPECT_EQ(m_events.events.Take("left", 30s), "left New");
    // New was the only member, so the group goes when the connection ends. Taking "left" first
    // matters, because the server notices the closed socket on its own thread.
    EXPECT_FALSE(groups.Exists("G"));
}

TEST_F(NetworkTest, ServerEndKeepsGroupsToItselfAndNamesEachSender)
{
    INetwork* net = StartServer();
    auto& groups = dynamic_cast<NetworkServer*>(net)->Tables().groups;
    const auto port = static_cast<std::uint16_t>(std::stoi(m_port));
    plat::Socket p1 = nettest::ConnectRaw(port);
    plat::Socket p2 = nettest::ConnectRaw(port);
    // ASSERT_EQ leaves only the lambda when it fails, not the test, and it needs the lambda to
    // return nothing.
    const auto send = [](plat::Socket& s, const std::string& bytes) {
        ASSERT_EQ(s.Send(bytes.data(), bytes.size()).bytes, static_cast<long>(bytes.size()));
    };
    send(p1, nettest::FrameBytes(0, NetworkFrame::kName, "", "P1"));
    EXPECT_EQ(m_events.events.Take("joined", 30s), "joined P1");
    send(p2, nettest::FrameBytes(0, NetworkFrame::kName, "", "P2"));
    EXPECT_EQ(m_events.events.Take("joined", 30s), "joined P2");
    // Membership is granted by the server program; this call is the only thing that puts P1 into
    // the group.
    ASSERT_TRUE(net->AddToGroup("Alpha", "P1"));

    // P2 announces a join and a leave of P1's group, then writes to it: none of it counts. Its later
    // frame to the default group shows the earlier ones were read (frames of one connection keep order).
    send(p2, nettest::FrameBytes(0, NetworkFrame::kJoinedGroup, "", "Alpha") +
                 nettest::FrameBytes(0, NetworkFrame::kLeftGroup, "", "Alpha") +
                 nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "Alpha", "intruder") +
                 nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "default", "p2 lobby"));
    EXPECT_EQ(m_events.events.Take("message", 30s), "message");
    // Sent only after P2's marker has arrived, so anything P2 got into the Alpha queue would lie
    // ahead of this block.
    send(p1, nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "Alpha", "member"));
    EXPECT_EQ(m_events.events.Take("message", 30s), "message");

    std::uint32_t size = 0;
    std::string sender;
    // This form of Receive also names the connection a block came from, and the array belongs to
    // the caller.
    std::unique_ptr<char[]> lobby(net->Receive(size, "default", sender));
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(std::string(lobby.get(), size), "p2 lobby");
    EXPECT_EQ(sender, "P2");
    // Had P2's block been taken, it would come out here before "member". The pull further down
    // shows that it did not follow either.
    std::unique_ptr<char[]> member(net->Receive(size, "Alpha", sender));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(std::string(member.get(), size), "member");
    EXPECT_EQ(sender, "P1");
    EXPECT_EQ(Pull(net, "Alpha"), "-");
    // The leave announced by P2 did not remove P1, and the join it announced gave P2 nothing.
    EXPECT_TRUE(groups.IsMember("Alpha", "P1"));
    EXPECT_FALSE(groups.IsMember("Alpha", "P2"));
}

TEST_F(NetworkTest, AConnectionThatFloodsPastItsIntakeEndsAndOthersGoOn)
{
    const auto blocks = ReceiveStore::s_maxQueuedBlocks;
    // A limit of 50 blocks is passed quickly by the 200 sent below: 50 are stored, and the next
    // one ends the connection.
    ReceiveStore::s_maxQueuedBlocks = 50;
    INetwork* net = StartServer();
    const auto port = static_cast<std::uint16_t>(std::stoi(m_port));
    plat::Socket flood = nettest::ConnectRaw(port);
    std::string bytes = nettest::FrameBytes(0, NetworkFrame::kName, "", "Flood");
    for (int i = 0; i < 200; ++i) bytes += nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "default", "chat");
    ASSERT_EQ(flood.Send(bytes.data(), bytes.size()).bytes, static_cast<long>(bytes.size()));
    EXPECT_EQ(m_events.events.Take("left", 30s), "left Flood");
    EXPECT_TRUE(nettest::ClosedByPeer(flood, 30s));
    int queued = 0;
    while (Pull(net) == "chat") ++queued;
    EXPECT_EQ(queued, 50);  // what was taken in stays for the program
    // Put back before the next client connects, so that its block is taken under the usual limit.
    ReceiveStore::s_maxQueuedBlocks = blocks;

    auto good = Client("Good");
    EXPECT_EQ(good->Ask("send default fine", "sent"), "sent 1");
    const auto limit = std::chrono::steady_clock::now() + 30s;
    std::string got = "-";
    // Polls the queue instead of waiting for an event: "message" events of the flood may still be
    // recorded, and taking one would not show that this block has arrived.
    while (got == "-" && std::chrono::steady_clock::now() < limit) {
        got = Pull(net);
        if (got == "-") std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(got, "fine");
}

namespace {
// Builds a frame byte by byte: a header of five 32-bit words (magic, payload size, group size,
// kind, zero), then the group, then the payload. Group "S1" with payload "early" gives sizes 5 and
// 2 and 20 + 2 + 5 = 27 bytes in all.
std::string RawFrame(std::uint32_t magic, std::uint32_t kind, const std::string& group, const std::string& payload)
{
    std::string out;
    // The shifts write each word with its lowest byte first whatever the machine's own order, so a
    // size of 5 becomes 05 00 00 00.
    for (std::uint32_t v : {magic, static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(group.size()), kind, 0u})
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out + group + payload;
}

// Sends everything even when the socket takes only part at a time. When it is full, the loop waits
// up to a second for room and tries again.
void WriteAll(plat::Socket& s, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const plat::SocketIo io = s.Send(bytes.data() + sent, bytes.size() - sent);
        if (io.Failed()) {
            // Any other failure ends the write quietly. The flood of groups below relies on this,
            // since the client may close while frames are still being written.
            if (!io.WouldBlock()) return;
            s.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), nullptr, 1000);
            continue;
        }
        sent += static_cast<std::size_t>(io.bytes);
    }
}
}  // namespace

TEST_F(NetworkTest, AClientKeepsDataForAnyGroupItsServerAddressesWithinABound)
{
    plat::Socket listener = plat::Socket::CreateStream();
    ASSERT_TRUE(listener.Bind(htonl(INADDR_LOOPBACK), 0));
    ASSERT_TRUE(listener.Listen(4));
    INetwork* net = INetwork::Create("Me", std::to_string(listener.LocalPort()), &m_events, "127.0.0.1");
    ++m_references;
    ASSERT_EQ(listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr, 30000), plat::SocketWaitResult::Ready);
    plat::Socket server = listener.Accept();
    ASSERT_TRUE(server.IsValid());

    // A session's first message may come before the client looked at its group: it is kept.
    WriteAll(server, RawFrame(NetworkFrame::kDataMagic, NetworkFrame::kData, "S1", "early"));
    EXPECT_EQ(m_events.events.Take("message"), "message");
    EXPECT_EQ(Pull(net, "S1"), "early");
    // Leaving the group drops what is left of it.
    WriteAll(server, RawFrame(NetworkFrame::kDataMagic, NetworkFrame::kData, "S1", "late"));
    // Makes sure that "late" is already stored when the leave arrives, so there is something for
    // the leave to drop.
    EXPECT_EQ(m_events.events.Take("message"), "message");
    // Control frames have magic 0 and carry the group's name as payload, with the group field left
    // empty.
    WriteAll(server, RawFrame(0, NetworkFrame::kLeftGroup, "", "S1"));
    WriteAll(server, RawFrame(NetworkFrame::kDataMagic, NetworkFrame::kData, "default", "marker"));
    EXPECT_EQ(m_events.events.Take("message"), "message");
    // The marker was sent after the leave, so reading it shows that the leave has been handled
    // before S1 is checked.
    EXPECT_EQ(Pull(net), "marker");
    EXPECT_EQ(Pull(net, "S1"), "-");

    // Past the bound on groups the connection ends.
    for (std::size_t i = 0; i < NetworkConnection::kMaxClientGroups + 1; ++i)
        WriteAll(server, RawFrame(NetworkFrame::kDataMagic, NetworkFrame::kData, "G" + std::to_string(i), "x"));
    // The loop sends one group more than the bound allows, each with a single byte, so it is the
    // number of groups and not the amount of data that ends the connection.
    EXPECT_EQ(m_events.events.Take("left"), "left Me");
    EXPECT_FALSE(net->Send(1, "x", "default"));
}

TEST_F(NetworkTest, AConnectToAServerThatNeverAnswersGivesUpAtTheLimit)
{
    // A listener whose backlog is full takes no more connections: their handshakes go unanswered.
    plat::Socket listener = plat::Socket::CreateStream();
    ASSERT_TRUE(listener.Bind(htonl(INADDR_LOOPBACK), 0));
    ASSERT_TRUE(listener.Listen(0));
    // Keeps the sockets open. Closing one could free a place in the backlog, and a later connect
    // would then succeed.
    std::vector<plat::Socket> queued;
    bool refusedInTime = false;
    // How many connections a backlog of 0 still admits is up to the system, so the test keeps
    // adding until one goes unanswered, with 8 as the ceiling.
    for (int i = 0; i < 8 && !refusedInTime; ++i) {
        plat::Socket s = plat::Socket::CreateStream();
        const auto start = std::chrono::steady_clock::now();
        const bool connected = s.Connect(htonl(INADDR_LOOPBACK), listener.LocalPort(), 300);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 5s);
        // Only a failure that used up the limit counts: at least 250 of the 300 ms. A connect that
        // fails at once was turned down, not left unanswered.
        if (!connected) refusedInTime = took >= 250ms;
        queued.push_back(std::move(s));
    }
    EXPECT_TRUE(refusedInTime);

    const int saved = NetworkConnection::s_connect_ms;
    // Shortens the limit that INetwork::Create uses for its own connect, which now meets the same
    // full backlog.
    NetworkConnection::s_connect_ms = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(INetwork::Create("Me", std::to_string(listener.LocalPort()), &m_events, "127.0.0.1"), TCPexception);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    NetworkConnection::s_connect_ms = saved;
}

namespace {
// A server program's subscriber that refuses its own name and keeps what the network end refused.
class AdmittingSubscriber : public RecordingSubscriber {
public:
    // Returning false refuses the name, and the text in why becomes the last part of the reason
    // passed to OnRefused.
    bool AdmitName(const std::string& name, std::string& why) override
    {
        if (name != "Hub") return true;
        why = "the server's own name";
        return false;
    }
    void OnRefused(const std::string& what) override { events.Push("refused " + what); }
};
}  // namespace

// With strict names a connection is one player for its life: until it names itself it may send its
// name and nothing else, a name that is taken, empty or refused by the program closes it, and so does
// a second name, silence past the time-out, or one connection past the cap. The program hears of each.
TEST_F(NetworkTest, AStrictServerClosesEveryConnectionThatIsNotOnePlayerForItsLife)
{
    AdmittingSubscriber events;
    NetworkAdmission admission;
    // The cap counts each open connection, named or not, so Good holds one of the four places
    // throughout the test.
    admission.maxConnections = 4;
    admission.nameTimeout_ms = 400;
    admission.strictNames = true;
    INetwork* net = INetwork::Create("server", "0", &events, "", admission);
    ++m_references;
    const std::uint16_t port = dynamic_cast<NetworkServer*>(net)->ListeningPort();
    m_port = std::to_string(port);
    auto good = Client("Good");
    EXPECT_EQ(events.events.Take("joined"), "joined Good");

    const auto name = [](const std::string& n) { return nettest::FrameBytes(0, NetworkFrame::kName, "", n); };
    struct Case {
        const char* what;
        std::string bytes;
        const char* joined;  // the name it had for a while, or null
        const char* refusal;
    };
    // The program is told the exact reason for each. The name of 256 bytes is one over the 255
    // taken; the empty name has a payload of one zero byte, so it has a length but names nothing;
    // the cut-off name sends the 20-byte header and 2 bytes of what follows. In the second-name
    // case "Ann" is accepted first, so "Hub" fails as a second name and not through AdmitName.
    const Case cases[] = {
        {"data before a name", nettest::FrameBytes(NetworkFrame::kDataMagic, 0, "default", "hello"), nullptr,
         "an unnamed connection ended: a frame of kind 0 before a name"},
        {"a group join before a name", nettest::FrameBytes(0, NetworkFrame::kJoinedGroup, "", "Alpha"), nullptr,
         "an unnamed connection ended: a frame of kind 2 before a name"},
        {"a name longer than any", name(std::string(256, 'n')), nullptr,
         "an unnamed connection ended: a frame of 256 bytes where at most 255 are taken"},
        {"an empty name", nettest::FrameBytes(0, NetworkFrame::kName, "", std::string(1, '\0')), nullptr,
         "an unnamed connection ended: an empty name was announced"},
        {"a taken name", name("Good"), nullptr, "an unnamed connection ended: 'Good' was announced, a name another connection has"},
        {"a name the program refuses", name("Hub"), nullptr, "an unnamed connection ended: 'Hub' was announced: the server's own name"},
        {"a second name", name("Ann") + name("Hub"), "Ann", "connection 'Ann' ended: a second name, 'Hub', was announced"},
        {"silence", "", nullptr, "an unnamed connection ended: it gave no name within 400 ms"},
        {"half a name, then silence", name("Carl").substr(0, 22), nullptr, "an unnamed connection ended: the peer stopped sending inside a frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Socket raw = nettest::ConnectRaw(port);
        // The silence case has no bytes to send and simply lets the name time-out run.
        if (!c.bytes.empty()) { ASSERT_EQ(raw.Send(c.bytes.data(), c.bytes.size()).bytes, static_cast<long>(c.bytes.size())); }
        EXPECT_TRUE(nettest::ClosedByPeer(raw, 30s));
        EXPECT_EQ(events.events.Take("refused"), std::string("refused ") + c.refusal);
        // Only a connection that got as far as a name is reported as joined and left. The others
        // never appear to the program as players.
        if (c.joined != nullptr) {
            EXPECT_EQ(events.events.Take("joined"), std::string("joined ") + c.joined);
            EXPECT_EQ(events.events.Take("left"), std::string("left ") + c.joined);
        }
        // Taken after the expected join, so anything left here would be a connection that should
        // have been refused.
        EXPECT_EQ(events.events.Count("joined"), 0u);
    }
    EXPECT_EQ(events.events.Count("message"), 0u);  // nothing any of them sent was taken
    EXPECT_EQ(events.events.Count("renamed"), 0u);

    // At the cap (Good and three silent ones) the next connection is closed at once; once the silent
    // ones have timed out, the next is let in and the program hears how many were refused.
    std::vector<plat::Socket> silent;
    for (int i = 0; i < 3; ++i) silent.push_back(nettest::ConnectRaw(port));
    const auto until = std::chrono::steady_clock::now() + 10s;
    // A connect can complete before the server has accepted it. Without waiting for all four to be
    // counted, the next connection might still find a free place.
    while (dynamic_cast<NetworkServer*>(net)->Tables().connections.LiveCount() < 4 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    for (int i = 0; i < 2; ++i) {
        plat::Socket over = nettest::ConnectRaw(port);
        // 200 ms is shorter than the 400 ms allowed for giving a name, so a close within it comes
        // from the cap and not from silence.
        EXPECT_TRUE(nettest::ClosedByPeer(over, 200ms)) << i;  // well within the name time-out
    }
    // Two connections were turned away, but only the first is reported at once. The total follows
    // when a connection is let in again.
    EXPECT_EQ(events.events.Take("refused"), "refused a connection was refused: 4 connections are open");
    for (plat::Socket& s : silent) EXPECT_TRUE(nettest::ClosedByPeer(s, 30s));
    for (int i = 0; i < 3; ++i) EXPECT_NE(events.events.Take("refused").find("it gave no name within 400 ms"), std::string::npos);
    // Connects only after the silent ones have been closed and reported, so their places are free.
    plat::Socket next = nettest::ConnectRaw(port);
    const std::string hello = name("Dora");
    ASSERT_EQ(next.Send(hello.data(), hello.size()).bytes, static_cast<long>(hello.size()));
    EXPECT_EQ(events.events.Take("joined"), "joined Dora");
    // The total covers both refused connections, including the one already reported.
    EXPECT_EQ(events.events.Take("refused"), "refused 2 connections were refused at the cap of 4");
    // The player connected all along is served as before.
    EXPECT_EQ(good->Ask("send default ok", "sent"), "sent 1");
    EXPECT_EQ(events.events.Take("message"), "message");
    EXPECT_EQ(Pull(net), "ok");
}
