// A connection of a TCP server that lets strangers in only as players (the multiplayer server's rules)
// fed a byte stream: a raw loopback client sends the bytes and closes; the server takes a first name
// and nothing before it, refuses a taken, empty, second or unadmitted name, and ends the connection.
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

// Admits every name but the server's own, as the server program does for its name.
class AdmittingSubscriber : public FuzzQuietSubscriber {
public:
    bool AdmitName(const std::string& name, std::string& why) override
    {
        if (name != "Hub") return true;
        why = "the server's own name";
        return false;
    }
};

struct Server {
    AdmittingSubscriber events;
    INetwork* net = nullptr;
    std::uint16_t port = 0;
    Server()
    {
        NetworkServer::s_listenAddress_be = htonl(INADDR_LOOPBACK);
        NetworkAdmission admission;
        admission.maxConnections = 8;
        admission.nameTimeout_ms = 2000;
        admission.strictNames = true;
        net = INetwork::Create("server", "0", &events, "", admission);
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
    const auto name = [](const std::string& n) { return FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kName, n)); };
    const std::string data = FuzzFrameBytes(new NetworkFrame(5, "hello", "default"));
    const std::string joined = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, "red"));
    return {{"player", name("Ann") + data},
            {"data-first", data + name("Ann")},
            {"join-first", joined + name("Ann")},
            {"second-name", name("Ann") + name("Hub") + data},
            {"refused-name", name("Hub") + data},
            {"long-name", name(std::string(300, 'n'))},
            {"half-a-name", name("Carl").substr(0, 23)}};
}
