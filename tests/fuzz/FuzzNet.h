#pragma once
// What the network targets share: frames as the library writes them (seeds), a subscriber that
// ignores every event, and the wait for connection threads to end before an input counts as done.
#include <chrono>
#include <string>
#include <thread>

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
