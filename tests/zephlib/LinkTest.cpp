// UDP and multicast links on the loopback interface.
#include "zephlib/Adapters.h"
#include "zephlib/Multicast.h"
#include "zephlib/UDPConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/IPublisher.h"
#include "zephlib/ISubscriber.h"
#include "zephlib/ISubscriberClient.h"
#include "zephlib/Logger.h"
#include "zephlib/TCPexception.h"

using namespace std::chrono_literals;

namespace {

// Kept in network byte order, the form in which these tests hand addresses to Bind() and SendTo().
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Everything a channel delivers of one type, as byte strings.
class Collector : public ISubscriberClient {
public:
    Collector(const std::string& channel, std::uint32_t type)
    {
        // Creating the channel here lets a link find it by name, so a test makes its Collector
        // before calling SetPublisher().
        m_subscriber = IPublisher::Create(channel)->CreateSubscriber();
        // The client is in place before the subscription, so no delivery can come while there is
        // nobody to take it.
        m_subscriber->SetClient(this);
        m_subscriber->Subscribe(type);
        m_subscriber->Release(false);
    }
    // The body runs before the members are destroyed, so the lock and the queue still exist while
    // the subscriber goes away.
    ~Collector() { delete m_subscriber; }

    // Copies the message into a string of its own under the lock, then wakes Next(). A message
    // without a byte buffer is stored as "<text>", which keeps it apart from an empty one and
    // avoids building a string from a null pointer.
    void ProcessMessage(std::uint32_t, IDataPtr data) override
    {
        std::uint32_t size = 0;
        const char* bytes = data.GetBuffer(size);
        std::lock_guard<std::mutex> g(m_lock);
        m_got.push_back(bytes != nullptr ? std::string(bytes, size) : std::string("<text>"));
        m_changed.notify_all();
    }
    /// The next delivery, or nothing within the time.
    std::optional<std::string> Next(std::chrono::milliseconds timeout = 30s)
    {
        std::unique_lock<std::mutex> g(m_lock);
        // The predicate covers spurious wake-ups and deliveries that were queued before the call.
        // A short timeout such as 200ms serves to show that nothing more arrives.
        if (!m_changed.wait_for(g, timeout, [&] { return !m_got.empty(); })) return std::nullopt;
        std::string s = m_got.front();
        m_got.pop_front();
        return s;
    }

private:
    ISubscriber* m_subscriber;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::string> m_got;
};

// Binding to port 0 makes the system pick an unused port. The socket goes out of scope on return,
// which leaves the number for the caller to bind.
std::uint16_t FreeUdpPort()
{
    plat::Socket s = plat::Socket::CreateDatagram();
    s.Bind(kLoopback, 0);
    return s.LocalPort();
}

// Sends one datagram without using a link. Binding to from_be sets the source address that the
// receiver sees. An ASSERT failing here ends this helper only, not the calling test.
void SendRaw(std::uint16_t port, const std::string& bytes, std::uint32_t from_be = kLoopback)
{
    plat::Socket s = plat::Socket::CreateDatagram();
    ASSERT_TRUE(s.Bind(from_be, 0));
    ASSERT_EQ(s.SendTo(bytes.data(), bytes.size(), kLoopback, port).bytes, static_cast<long>(bytes.size()));
}

class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        IPublisher::Shutdown();
        Logger::Release("");
    }
};
// GoogleTest owns the registered object and deletes it. The variable exists to make the
// registration run during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

TEST(UDPConnection, DatagramsTravelWholeBetweenChannels)
{
    const std::uint16_t port = FreeUdpPort();
    Collector rx("udp-rx", 42);
    // The receiver is made with new and finished by SignalShutdown() alone, while the send-only
    // sender is a local object.
    auto* receiver = new UDPConnection(std::to_string(port), "127.0.0.1", "127.0.0.1", false);
    receiver->SetPublisher("udp-rx", 42);
    UDPConnection sender(std::to_string(port), "127.0.0.1", "", true);
    IPublisher::Create("udp-tx");
    sender.SetPublisher("udp-tx", 0);
    sender.Subscribe(7);

    std::string big(2000, '\0');
    // The pattern also contains zero bytes: at i = 59 the sum is 59 * 13 + 1 = 768, a multiple of
    // 256. A copy that stopped at a zero would therefore fail the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + 1);
    EXPECT_TRUE(sender.Send(IDataPtr(static_cast<std::uint32_t>(big.size()), big.data())));
    EXPECT_EQ(rx.Next(), big);

    IPublisher* tx = IPublisher::Get("udp-tx");
    tx->Publish(7, std::string("text-form"));  // not for the network
    tx->Publish(8, "other", 5, kNotSequenced);  // not subscribed
    tx->Publish(7, "abc", 3, kNotSequenced);
    // Because "abc" is the next delivery, neither of the two publications before it crossed the
    // link.
    EXPECT_EQ(rx.Next(), "abc");
    EXPECT_FALSE(rx.Next(200ms));

    SendRaw(port, "");  // received but not published
    SendRaw(port, "after");
    // Getting "after" next shows both that the empty datagram left nothing on the channel and that
    // the link went on receiving.
    EXPECT_EQ(rx.Next(), "after");

    sender.SignalShutdown();
    receiver->SignalShutdown();
}

TEST(UDPConnection, ChannelGivenWhileDatagramsArriveIsFedFromThen)
{
    // The link thread is busy publishing (or dropping) datagrams while the owner hooks the channel.
    const std::uint16_t port = FreeUdpPort();
    auto* receiver = new UDPConnection(std::to_string(port), "127.0.0.1", "127.0.0.1", false);
    // Atomic because the test thread sets it while the flood thread polls it.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        plat::Socket s = plat::Socket::CreateDatagram();
        s.Bind(kLoopback, 0);
        while (!stop) {
            s.SendTo("tick", 4, kLoopback, port);
            std::this_thread::sleep_for(1ms);
        }
    });
    Collector rx("udp-late", 9);
    receiver->SetPublisher("udp-late", 9);
    // The result is kept and judged only after the flood has been joined. Datagrams that came
    // before SetPublisher() had no channel to go to, so this one arrived after it.
    const auto first = rx.Next(30s);
    stop = true;
    flood.join();
    EXPECT_EQ(first, std::optional<std::string>("tick"));
    receiver->SignalShutdown();
}

TEST(UDPConnection, OnlyTheRemoteHostFeedsTheChannel)
{
    const std::uint16_t port = FreeUdpPort();
    Collector rx("udp-filter", 1);
    // Configured for 127.0.0.2 (also the loopback interface on Linux).
    auto* receiver = new UDPConnection(std::to_string(port), "127.0.0.2", "127.0.0.1", false);
    receiver->SetPublisher("udp-filter", 1);
    SendRaw(port, "intruder");
    // Differs from the datagram before it in its source address only; both go to the same port on
    // 127.0.0.1.
    SendRaw(port, "friend", *plat::ParseIPv4("127.0.0.2"));
    // Datagrams are taken in arrival order: the first one published shows the intruder was dropped.
    EXPECT_EQ(rx.Next(), std::optional<std::string>("friend"));
    receiver->SignalShutdown();
}

TEST(UDPConnection, SendOnlyLinkBindsNothingAndReportsFailedSends)
{
    const std::uint16_t port = FreeUdpPort();
    UDPConnection sender(std::to_string(port), "127.0.0.1", "127.0.0.1", true);
    plat::Socket other = plat::Socket::CreateDatagram();
    EXPECT_TRUE(other.Bind(kLoopback, port));  // the port is still free
    // An IPv4 datagram carries at most 65535 - 20 - 8 = 65507 bytes of UDP payload, so 70000 bytes
    // cannot be sent and Send() has to return false.
    std::string tooBig(70000, 'x');
    EXPECT_FALSE(sender.Send(IDataPtr(static_cast<std::uint32_t>(tooBig.size()), tooBig.data())));
    EXPECT_TRUE(sender.Send(IDataPtr(std::string("text"))));  // nothing to send, nothing failed
    sender.SignalShutdown();
    sender.SignalShutdown();  // a closed link stays closed
}

TEST(UDPConnection, BadSettingsRaise)
{
    struct Case { const char* port; const char* remote; const char* local; bool sendOnly; };
    // Each row spoils one setting and keeps the others usable, so the exception can be traced to
    // that setting. Both receiving and send-only links are covered.
    const Case cases[] = {{"0", "127.0.0.1", "127.0.0.1", false},  {"x", "127.0.0.1", "127.0.0.1", true},
                          {"4000", "host", "127.0.0.1", true},       {"4000", "127.0.0.1", "nowhere", false}};
    for (const auto& c : cases) {
        try {
            UDPConnection link(c.port, c.remote, c.local, c.sendOnly);
            // Reached only when the constructor did not throw; the message names the row.
            ADD_FAILURE() << c.port << " " << c.remote << " " << c.local;
        } catch (const TCPexception& e) {
            EXPECT_EQ(e.GetDescription(), "Could not establish connection to address");
        }
    }
}

TEST(UDPConnection, UnknownChannelLeavesTheLinkUnhooked)
{
    const std::uint16_t port = FreeUdpPort();
    auto* receiver = new UDPConnection(std::to_string(port), "127.0.0.1", "127.0.0.1", false);
    // An unknown name must neither raise nor create the channel, which the lookup below confirms.
    // Subscribe() is then called on a link that has no channel.
    receiver->SetPublisher("never-created", 3);
    receiver->Subscribe(3);
    EXPECT_EQ(IPublisher::Get("never-created"), nullptr);
    SendRaw(port, "dropped");
    receiver->SignalShutdown();
}

TEST(Multicast, LoopbackInterfaceReceivesOwnDatagrams)
{
    const std::uint16_t port = FreeUdpPort();
    // Declared outside the try block because the rest of the test uses it. If the constructor
    // throws, the pointer stays null and there is nothing to shut down.
    Multicast* link = nullptr;
    try {
        link = new Multicast(std::to_string(port), "239.255.77.1", "127.0.0.1", 0);
    } catch (const TCPexception& e) {
        GTEST_SKIP() << "this machine allows no multicast on the loopback interface: " << e.GetDescription();
    }
    Collector rx("mc-rx", 5);
    link->SetPublisher("mc-rx", 5);
    link->NameConnection("loop");
    std::string big(2000, 'm');
    // This first datagram doubles as a probe: if it is not back within 5 seconds, the test is
    // skipped and not failed.
    link->Send(IDataPtr(5, "hello"));
    const auto first = rx.Next(5s);
    if (!first) {
        // GTEST_SKIP() returns from the test, so the link has to be shut down before it.
        link->SignalShutdown();
        GTEST_SKIP() << "multicast on the loopback interface is not delivered on this machine";
    }
    EXPECT_EQ(*first, "hello");
    link->Send(IDataPtr(static_cast<std::uint32_t>(big.size()), big.data()));
    EXPECT_EQ(rx.Next(), big);
    SendRaw(port, "unicast");  // to the port, but not to the group
    EXPECT_FALSE(rx.Next(200ms));
    link->SignalShutdown();
}

TEST(Multicast, BadSettingsRaise)
{
    // When a constructor throws, the new expression frees the memory itself, so no object is left
    // to delete.
    EXPECT_THROW(new Multicast("x", "239.255.77.1", "127.0.0.1", 1), TCPexception);
    EXPECT_THROW(new Multicast("4000", "not-a-group", "127.0.0.1", 1), TCPexception);
}

TEST(Adapters, ListTheLoopbackAddress)
{
    Adapters a;
    const auto& list = a.GetAdapters();
    // The machine may have other addresses as well, so the test looks for this one and does not
    // compare the whole list.
    EXPECT_NE(std::find(list.begin(), list.end(), "127.0.0.1"), list.end());
    Adapters copy(a);
    EXPECT_EQ(copy.GetAdapters(), list);
}
