#pragma once
// Helpers of the network tests: a peer process driven through pipes, a recording subscriber, and a
// raw loopback socket for writing bytes the library would never send.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "zephlib/NetworkSubscriber.h"

namespace nettest {

/// Lines that arrive in order; Take finds the first one with a prefix, leaving the others queued.
class LineQueue {
public:
    void Push(const std::string& line);
    /// The first queued line starting with `prefix`, waiting up to `timeout`; empty when none came.
    std::string Take(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::size_t Count(const std::string& prefix);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::string> m_lines;
};

class RecordingSubscriber : public NetworkSubscriber {
public:
    void OnJoined(const std::string& name) override { events.Push("joined " + name); }
    void OnLeft(const std::string& name) override { events.Push("left " + name); }
    void OnRenamed(const std::string& o, const std::string& n) override { events.Push("renamed " + o + " " + n); }
    void OnMessage() override { events.Push("message"); }
    LineQueue events;
};

/// The peer program in a child process.
class Peer {
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Command(const std::string& line);
    /// Sends a command and takes the first reply line starting with `reply`.
    std::string Ask(const std::string& line, const std::string& reply);
    std::string Take(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::size_t Count(const std::string& prefix);
    /// Polls `recv` until a block arrives or the time is up; the block's text, or "-".
    std::string ReceiveText(const std::string& group, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    void Kill();

private:
    void Pump();
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    std::string m_partial;
    LineQueue m_lines;
};

/// A loopback stream socket connected to `port`, blocking.
plat::Socket ConnectRaw(std::uint16_t port);
std::string FrameBytes(std::uint32_t magic, std::uint32_t kind, const std::string& group, const std::string& payload);
/// True when the peer closes the socket within the time (reading and dropping what arrives).
bool ClosedByPeer(plat::Socket& s, std::chrono::milliseconds timeout);

}  // namespace nettest
