#pragma once
// What the network targets share: frames as the library writes them (seeds), a subscriber that
// ignores every event, and the wait for connection threads to end before an input counts as done.
#include <chrono>
#include <string>
#include <thread>

#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/INetwork.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/NetworkSubscriber.h"
#include "zephlib/src/NetworkConnection.h"

/// The wire form of the frame; releases it.
inline std::string FuzzFrameBytes(NetworkFrame* frame)
{
    std::size_t length = 0;
    const char* wire = frame->Encode(length);
    std::string bytes(wire, length);
    frame->Release();
    return bytes;
}

class FuzzQuietSubscriber : public NetworkSubscriber {
public:
    void OnJoined(const std::string&) override {}
    void OnLeft(const std::string&) override {}
    void OnRenamed(const std::string&, const std::string&) override {}
    void OnMessage() override {}
};

/// Waits until no connection thread runs on (their allocations would count against the next input),
/// at most until `deadline`.
inline void FuzzWaitForConnectionThreads(std::chrono::steady_clock::time_point deadline)
{
    while (NetworkConnection::RunningThreads() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

/// One input through a real loopback connection to the server `net` listening on `port`: a raw client
/// sends the bytes and closes; the server reads, names, routes and ends the connection as for any peer
/// (it ends it when the stream ends, breaks or breaks its rules). What it queued is dropped.
inline void FuzzFeedServerConnection(INetwork& net, std::uint16_t port, const std::uint8_t* data, std::size_t size)
{
    plat::Socket raw = plat::Socket::CreateStream();
    if (!raw.Connect(*plat::ParseIPv4("127.0.0.1"), port)) return;
    raw.Send(data, size);
    raw.Shutdown();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        if (raw.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 5000) != plat::SocketWaitResult::Ready)
            break;
        const plat::SocketIo io = raw.Receive(buf, sizeof buf);
        if (io.bytes == 0 || (io.Failed() && !io.WouldBlock())) break;
    }
    FuzzWaitForConnectionThreads(deadline);
    std::uint32_t got = 0;
    while (char* block = net.Receive(got)) delete[] block;
}
