// A connection of the TCP server fed a byte stream: a raw loopback client sends the bytes and closes,
// and the server reads, names, routes and ends the connection as it would for any peer.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>

#include "FuzzNet.h"
#include "FuzzTarget.h"
#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/INetwork.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/src/NetworkServer.h"

namespace {

struct Server {
    FuzzQuietSubscriber events;
    INetwork* net = nullptr;
    std::uint16_t port = 0;
    Server()
    {
        NetworkServer::s_listenAddress_be = htonl(INADDR_LOOPBACK);
        net = INetwork::Create("server", "0", &events, "");
        port = dynamic_cast<NetworkServer*>(net)->ListeningPort();
    }
};

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    static Server* server = new Server;  // lives until the process ends
    FuzzFeedServerConnection(*server->net, server->port, data, size);
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::string name = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kName, "Bridge"));
    const std::string joined = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, "red"));
    const std::string left = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kLeftGroup, "red"));
    const std::string data = FuzzFrameBytes(new NetworkFrame(5, "hello", "default"));
    const std::string toGroup = FuzzFrameBytes(new NetworkFrame(3, "abc", "red"));
    // A client's group announcements are ignored by the server end and its data for a group it is
    // not in is dropped: both paths are seeded.
    const std::string stray = FuzzFrameBytes(new NetworkFrame(4, "miss", "Alpha"));
    return {{"named-data", name + data},
            {"groups", name + joined + toGroup + left + data},
            {"unnamed", data},
            {"stray-group", name + stray + data}};
}
