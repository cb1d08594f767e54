// The test relay between a client and a server: bytes go both ways unchanged (a stream larger than
// any socket buffer too), a cut ends both sides and refuses newcomers, a restore on the same port lets
// them through.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "MPLR/Messages.h"
#include "support/MpRelay.h"
#include "support/MpTestClient.h"
#include "support/MpTestServer.h"

using namespace std::chrono_literals;

namespace {
std::string Payload(std::uint32_t type, const std::string& body)
{
    ByteWriter w;
    w.str16("Hub");
    w.u32(0);
    w.u32(type);
    return w.Data() + body;
}
}  // namespace

TEST(MpRelay, CarriesBothWaysThenCutsBothSidesAndRefusesUntilRestored)
{
    mptest::MpTestServer server;
    ASSERT_TRUE(server.Listening());
    mptest::MpRelay relay(server.Port());
    ASSERT_TRUE(relay.Listening());
    ASSERT_NE(relay.Port(), server.Port());

    mptest::MpTestClient bob(relay.Port(), "Bob");
    ASSERT_TRUE(bob.Connected());
    ASSERT_TRUE(server.Accept(10s));
    EXPECT_EQ(server.ClientName(), "Bob");
    EXPECT_EQ(relay.Carried(), 1u);
    ASSERT_TRUE(bob.Send(MsgClientAck("Bob", 7), "Alpha"));
    const mptest::Received ack = server.Next(MsgClientAck().GetType(), 10s);
    EXPECT_EQ(ack.group, "Alpha");
    EXPECT_EQ(ack.sender, "Bob");
    // 9 MiB the client reads while the server writes: the relay holds back, loses nothing. The write
    // runs beside the read: more than the sockets buffer, a write before the read never ends.
    std::string big(9u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 13));
    auto sending = std::async(std::launch::async, [&] { return server.SendPayload(Payload(44, big)); });
    const mptest::Received chunk = bob.Next(44, 30s);
    ASSERT_TRUE(sending.get());
    EXPECT_EQ(chunk.body.size(), big.size());
    EXPECT_TRUE(chunk.body == big);

    relay.Cut();
    EXPECT_TRUE(relay.IsCut());
    EXPECT_EQ(relay.Carried(), 0u);
    EXPECT_TRUE(bob.Closed(5s));
    EXPECT_TRUE(server.ClientClosed(5s));
    // While cut, a newcomer is refused and never reaches the server.
    mptest::MpTestClient again(relay.Port(), "Bob");
    EXPECT_FALSE(again.Connected());
    EXPECT_FALSE(server.Accept(300ms));

    ASSERT_TRUE(relay.Restore());
    mptest::MpTestClient back(relay.Port(), "Bob");
    ASSERT_TRUE(back.Connected());
    ASSERT_TRUE(server.Accept(10s));
    EXPECT_EQ(server.ClientName(), "Bob");
    ASSERT_TRUE(server.Send(MsgClientAck("Hub", 8)));
    EXPECT_EQ(back.Next(MsgClientAck().GetType(), 10s).sender, "Hub");
    EXPECT_EQ(relay.Carried(), 1u);
    EXPECT_EQ(relay.Relayed(), 2);  // the refused one never was
}

// A server that is not there: the relay closes the client's connection instead of holding it open.
TEST(MpRelay, AServerThatIsGoneClosesTheClient)
{
    std::uint16_t port = 0;
    {
        mptest::MpTestServer gone;
        port = gone.Port();
    }
    mptest::MpRelay relay(port);
    mptest::MpTestClient bob(relay.Port(), "Bob");
    EXPECT_TRUE(bob.Closed(10s));
    EXPECT_EQ(relay.Refused(), 1u);
}
