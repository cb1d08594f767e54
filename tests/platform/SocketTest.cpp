/*
 * Tests the IPv4 and port parsing, the stop signal and the socket wrapper over real loopback
 * connections. Most stream tests start from Connected, which returns a listener, a client and the
 * accepted server end, all in one thread. Waits on a socket end when it is ready, when a
 * SocketSignal is set or when time runs out, and the tests check each of these endings as well as
 * their precedence.
 */
#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "platform/SocketSignal.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

const std::uint32_t kLoopback = *ParseIPv4("127.0.0.1");

// Owns all three sockets; the listener is kept so that a test can read its port or restart it.
struct Pair {
    Socket listener, client, server;
};

Pair Connected()
{
    Pair p;
    p.listener = Socket::CreateStream();
    EXPECT_TRUE(p.listener.SetReuseAddress(true));
    // Port 0 lets the system choose a free port, which LocalPort reports afterwards, so parallel
    // runs do not collide.
    EXPECT_TRUE(p.listener.Bind(kLoopback, 0));
    EXPECT_TRUE(p.listener.Listen(16));
    p.client = Socket::CreateStream();
    // The system completes the connection through the listen backlog, so this can succeed before
    // Accept is called and no second thread is needed.
    EXPECT_TRUE(p.client.Connect(kLoopback, p.listener.LocalPort()));
    EXPECT_EQ(p.listener.Wait(static_cast<std::uint32_t>(SocketInterest::Accept), nullptr, 30000), SocketWaitResult::Ready);
    p.server = p.listener.Accept();
    EXPECT_TRUE(p.server.IsValid());
    return p;
}

}  // namespace

TEST(NetAddress, ParsesDottedAddressesAndPorts)
{
    EXPECT_EQ(FormatIPv4(*ParseIPv4("127.0.0.1")), "127.0.0.1");
    EXPECT_EQ(FormatIPv4(*ParseIPv4("10.1.2.3")), "10.1.2.3");
    // An address needs exactly four parts of at most 255, with nothing after them: even a trailing
    // space is refused.
    for (const char* bad : {"", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 ", "::1"}) EXPECT_FALSE(ParseIPv4(bad)) << bad;

    struct Case { const char* text; bool allowZero; int want; };  // want -1: refused
    // Zero passes only when the caller allows it, and 65535 is the largest port. "000080" is
    // refused although its value would fit.
    const Case cases[] = {{"1", false, 1},     {"65535", false, 65535}, {"65536", false, -1}, {"0", false, -1},
                          {"0", true, 0},      {"", false, -1},         {"12a", false, -1},   {"-1", false, -1},
                          {"000080", false, -1}, {"8080", false, 8080}};
    for (const auto& c : cases) {
        const auto got = ParsePort(c.text, c.allowZero);
        if (c.want < 0) {
            EXPECT_FALSE(got) << c.text;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_EQ(*got, c.want);
        }
    }
}

TEST(NetAddress, LocalAdaptersIncludeLoopback)
{
    const auto list = LocalAdapterAddresses();
    bool found = false;
    for (auto a : list) found = found || a == kLoopback;
    EXPECT_TRUE(found);
}

TEST(SocketSignal, StaysSetUntilReset)
{
    SocketSignal s;
    ASSERT_TRUE(s.IsValid());
    EXPECT_FALSE(s.IsSet());
    s.Set();
    // Setting twice does not count up: the single Reset below clears both. Asking IsSet twice
    // shows that looking does not use up the signal.
    s.Set();
    EXPECT_TRUE(s.IsSet());
    EXPECT_TRUE(s.IsSet());
    s.Reset();
    EXPECT_FALSE(s.IsSet());
}

TEST(Socket, AcceptedSocketIsNonBlockingAndPeerCloseReadsZero)
{
    Pair p = Connected();
    char buf[16];
    // Non-blocking: nothing there yet.
    SocketIo io = p.server.Receive(buf, sizeof buf);
    EXPECT_TRUE(io.WouldBlock());

    ASSERT_EQ(p.client.Send("abc", 3).bytes, 3);
    // Closing right after sending puts the data and the end of the stream in the server's queue
    // together.
    ASSERT_EQ(p.client.Close(), true);
    // Data that came with the close is read first, then 0.
    ASSERT_EQ(p.server.Wait(static_cast<std::uint32_t>(SocketInterest::Read), nullptr, 30000), SocketWaitResult::Ready);
    io = p.server.Receive(buf, sizeof buf);
    EXPECT_EQ(io.bytes, 3);
    io = p.server.Receive(buf, sizeof buf);
    // Zero bytes without failure means the peer has closed, unlike the would-block answer above,
    // where the connection was still open.
    EXPECT_FALSE(io.Failed());
    EXPECT_EQ(io.bytes, 0);
}

TEST(Socket, SendToClosedPeerFailsWithoutSignal)
{
    Pair p = Connected();
    p.server.Close();
    std::vector<char> block(65536, 'x');
    bool failed = false;
    // The first sends may succeed, since the system only buffers them until the peer's reset
    // arrives. Up to 200 blocks of 64 KiB, 12.5 MiB in all, give the failure time to appear.
    for (int i = 0; i < 200 && !failed; ++i) failed = p.client.Send(block.data(), block.size()).Failed();
    EXPECT_TRUE(failed);  // reaching here means no SIGPIPE killed the process
}

TEST(Socket, WaitEndsOnSignalAndTimesOut)
{
    Pair p = Connected();
    SocketSignal stop;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(p.server.Wait(static_cast<std::uint32_t>(SocketInterest::Read), &stop, 50), SocketWaitResult::TimedOut);
    // Five milliseconds less than the wait asked for, to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.Set();
    });
    // No data has been sent yet, so only the thread's Set can make this wait return Signalled.
    EXPECT_EQ(p.server.Wait(static_cast<std::uint32_t>(SocketInterest::Read), &stop, -1), SocketWaitResult::Signalled);
    t.join();
    // A set signal wins over ready data.
    ASSERT_EQ(p.client.Send("a", 1).bytes, 1);
    // Gives the byte time to arrive, so that both the data and the signal, which was never reset,
    // are ready when the wait begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(p.server.Wait(static_cast<std::uint32_t>(SocketInterest::Read), &stop, 1000), SocketWaitResult::Signalled);
    // A socket that was never created fails at once instead of timing out.
    EXPECT_EQ(Socket().Wait(static_cast<std::uint32_t>(SocketInterest::Read), nullptr, 0), SocketWaitResult::Failed);
}

TEST(Socket, ListenerRebindsAfterRestart)
{
    Pair p = Connected();
    const auto port = p.listener.LocalPort();
    p.listener.Close();
    p.server.Close();  // leaves the port in TIME_WAIT
    Socket again = Socket::CreateStream();
    // Has to come before Bind, because the option is consulted when the address is bound.
    ASSERT_TRUE(again.SetReuseAddress(true));
    EXPECT_TRUE(again.Bind(kLoopback, port));
}

TEST(Socket, DatagramPeekReportsWholeLength)
{
    Socket rx = Socket::CreateDatagram();
    ASSERT_TRUE(rx.Bind(kLoopback, 0));
    Socket tx = Socket::CreateDatagram();
    std::vector<char> out(2000);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(i * 7);
    ASSERT_EQ(tx.SendTo(out.data(), out.size(), kLoopback, rx.LocalPort()).bytes, 2000);
    ASSERT_EQ(rx.Wait(static_cast<std::uint32_t>(SocketInterest::Read), nullptr, 30000), SocketWaitResult::Ready);
    char small[512];
    std::uint32_t from = 0;
    // The last argument asks for a peek: the 512-byte buffer is too small, yet the full 2000 is
    // reported and the datagram stays queued. A caller can thus size its buffer and read again, as
    // below.
    SocketIo io = rx.ReceiveFrom(small, sizeof small, from, true);
    EXPECT_EQ(io.bytes, 2000);
    EXPECT_EQ(from, kLoopback);
    std::vector<char> in(2000);
    io = rx.ReceiveFrom(in.data(), in.size(), from);
    EXPECT_EQ(io.bytes, 2000);
    EXPECT_EQ(in, out);
    // Unconnected datagram sockets shut down cleanly.
    EXPECT_TRUE(tx.Shutdown());
    EXPECT_TRUE(tx.Close());
    // The first Close gave up the socket, so a second one has nothing to close and reports false.
    EXPECT_FALSE(tx.Close());
}

TEST(NetAddress, HostLookup)
{
    EXPECT_FALSE(LookupHost(""));
    const auto local = LookupHost("localhost");
    if (!local) GTEST_SKIP() << "this machine cannot resolve localhost";
    bool loop = false;
    for (auto a : local->addresses_be) loop = loop || (ntohl(a) >> 24) == 127;
    EXPECT_TRUE(loop);
    EXPECT_FALSE(local->officialName.empty());
}
