// One UDP datagram read whole by the links' reader, whatever its length.
#include "FuzzTarget.h"
#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/src/DatagramReader.h"

// Sends the input from one loopback socket to another and requires a datagram that arrives to be
// as long as the one sent. Both sockets are made on the first run and reused.
ORVANEL_FUZZ_TARGET(data, size)
{
    static const std::uint32_t lo = *plat::ParseIPv4("127.0.0.1");
    static plat::Socket* receiver = [] {
        auto* s = new plat::Socket(plat::Socket::CreateDatagram());
        // Port 0 lets the system pick a free one; LocalPort() gives it to the sender.
        s->Bind(lo, 0);
        s->SetNonBlocking(true);
        return s;
    }();
    static plat::Socket* sender = new plat::Socket(plat::Socket::CreateDatagram());
    // 65535 less 20 bytes of IP header and 8 of UDP header.
    if (size > 65507) size = 65507;  // the most one IPv4 datagram carries
    sender->SendTo(data, size, lo, receiver->LocalPort());
    receiver->Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 1000);
    const DatagramRead got = ReadDatagram(*receiver);
    FuzzCheck(got.status != DatagramRead::Status::Got || got.bytes.size() == size, "a datagram is read whole");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    return {{"short", "position report"}, {"empty", ""}, {"large", std::string(9000, '\x5A')}};
}
