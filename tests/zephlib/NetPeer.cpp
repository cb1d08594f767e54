// A separate process holding one network endpoint, driven line by line on stdin; it reports command
// results and subscriber calls on stdout. Used by the network tests, on 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "zephlib/INetwork.h"
#include "zephlib/NetworkSubscriber.h"
#include "zephlib/TCPexception.h"
#include "zephlib/src/NetworkServer.h"

namespace {
// Subscriber calls and command results both print through Say, so the lock keeps one line from
// landing inside another.
std::mutex g_out;

void Say(const std::string& line)
{
    // A piped stdout is fully buffered, so without the flush a line would stay here while the
    // reader waits for it.
    std::lock_guard<std::mutex> g(g_out);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

class Events : public NetworkSubscriber {
public:
    void OnJoined(const std::string& name) override { Say("joined " + name); }
    void OnLeft(const std::string& name) override { Say("left " + name); }
    void OnRenamed(const std::string& o, const std::string& n) override { Say("renamed " + o + " " + n); }
    void OnMessage() override { Say("message"); }
};
}  // namespace

int main()
{
    // Set before the first create command, because a listening socket takes its address when it is
    // made; the value is in network byte order.
    NetworkServer::s_listenAddress_be = htonl(INADDR_LOOPBACK);
    Events events;
    INetwork* net = nullptr;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        // Words missing from the line stay empty, and text ends at the first space: "send G hello
        // world" sends only "hello".
        std::string cmd, a, b, c;
        in >> cmd >> a >> b >> c;
        try {
            if (cmd == "create") {  // create <name> <port> <host|->
                net = INetwork::Create(a, b, &events, c == "-" ? "" : c);
                const auto* server = dynamic_cast<NetworkServer*>(net);
                // Prints 0 when the endpoint is not a NetworkServer, since the cast then gives
                // null.
                Say("created " + std::to_string(server != nullptr ? server->ListeningPort() : 0));
            } else if (cmd == "send") {  // send <dest> <text>
                Say(std::string("sent ") + (net->Send(static_cast<std::uint32_t>(b.size()), b.data(), a) ? "1" : "0"));
            } else if (cmd == "recv") {  // recv <group|->
                std::uint32_t size = 0;
                // A null block prints as "-"; any other is an array this code owns and must free
                // with delete[].
                char* block = a == "-" ? net->Receive(size) : net->Receive(size, a);
                Say("recv " + (block != nullptr ? std::string(block, size) : std::string("-")));
                delete[] block;
            } else if (cmd == "join") {
                Say(std::string("join ") + (net->AddToGroup(a, b) ? "1" : "0"));
            } else if (cmd == "leave") {
                Say(std::string("leave ") + (net->RemoveFromGroup(a, b) ? "1" : "0"));
            } else if (cmd == "release") {
                INetwork::Release();
                // Cleared so that a later quit does not release a second time.
                net = nullptr;
                Say("released");
            } else if (cmd == "quit") {
                if (net != nullptr) INetwork::Release();
                net = nullptr;
                break;
            } else {
                Say("unknown " + cmd);
            }
        } catch (const TCPexception& e) {
            // The error takes the place of the usual reply and the loop goes on; after a failed
            // create, net keeps its earlier value.
            Say("error " + e.GetDescription());
        }
    }
    return 0;
}
