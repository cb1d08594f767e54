// The TCP client's connection fed what a server sends: a stand-in server accepts the client, sends
// the bytes and closes; the client reads, takes names, routes and ends as it would with any server.
#include <chrono>

#include "FuzzNet.h"
#include "FuzzTarget.h"
#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/INetwork.h"
#include "zephlib/TCPexception.h"

namespace {

struct StandInServer {
    FuzzQuietSubscriber events;
    plat::Socket listener = plat::Socket::CreateStream();
    std::string port;
    StandInServer()
    {
        listener.Bind(*plat::ParseIPv4("127.0.0.1"), 0);
        listener.Listen(4);
        port = std::to_string(listener.LocalPort());
    }
};

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    static StandInServer* server = new StandInServer;  // lives until the process ends
    INetwork* net = nullptr;
    try {
        net = INetwork::Create("Bridge", server->port, &server->events, "127.0.0.1");
    } catch (const TCPexception&) {
        return 0;
    }
    if (server->listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr, 5000) ==
        plat::SocketWaitResult::Ready) {
        plat::Socket peer = server->listener.Accept();
        peer.Send(data, size);
        peer.Shutdown();
        // The client's connection ends when the stream ends or breaks.
        FuzzWaitForConnectionThreads(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    }
    std::uint32_t got = 0;
    while (char* block = net->Receive(got)) delete[] block;
    INetwork::Release();
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const std::string renamed = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kName, "Bridge2"));
    const std::string joined = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kJoinedGroup, "red"));
    const std::string left = FuzzFrameBytes(NetworkFrame::MakeControl(NetworkFrame::kLeftGroup, "red"));
    const std::string data = FuzzFrameBytes(new NetworkFrame(5, "hello", "default"));
    const std::string toGroup = FuzzFrameBytes(new NetworkFrame(3, "abc", "red"));
    return {{"renamed-data", renamed + data}, {"groups", joined + toGroup + left + data}, {"data", data}};
}
