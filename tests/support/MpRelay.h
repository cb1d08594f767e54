#pragma once
// A loopback relay between one client and the server: the client connects to the relay's port, the
// relay connects on to the server and copies bytes both ways. A test cuts it (both ends close: the
// client loses its server, the server its player) and restores it (the next connection is relayed
// again), so a reconnect goes through the same port.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/NetAddress.h"
#include "platform/Socket.h"

namespace mptest {

class MpRelay {
public:
    explicit MpRelay(std::uint16_t serverPort) : m_serverPort(serverPort)
    {
        m_listener = plat::Socket::CreateStream();
        m_listener.SetReuseAddress(true);
        m_listening = m_listener.Bind(*plat::ParseIPv4("127.0.0.1"), 0) && m_listener.Listen(4);
        m_port = m_listener.LocalPort();
        if (m_listening) m_thread = std::thread([this] { Run(); });
    }
    ~MpRelay()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    MpRelay(const MpRelay&) = delete;
    MpRelay& operator=(const MpRelay&) = delete;

    bool Listening() const { return m_listening; }
    /// The port the client is given.
    std::uint16_t Port() const { return m_port; }
    /// Ends the relayed connection at both ends and refuses new ones (the port is closed) until Restore.
    /// Both return once the relay did it (at most 5 s).
    void Cut()
    {
        m_cut = true;
        WaitOpen(false);
    }
    void Restore()
    {
        m_cut = false;
        WaitOpen(true);
    }
    /// Connections relayed so far.
    int Relayed() const { return m_relayed.load(); }

private:
    void WaitOpen(bool open)
    {
        for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             m_open.load() != open && std::chrono::steady_clock::now() < limit;)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void Run()
    {
        plat::Socket client, server;
        char buf[65536];
        while (!m_stop.load()) {
            if (m_cut.load() && (client.IsValid() || server.IsValid() || m_listener.IsValid())) {
                client.Close();
                server.Close();
                m_listener.Close();
            }
            if (m_cut.load()) m_open = false;
            if (!m_cut.load() && !m_listener.IsValid()) {
                m_listener = plat::Socket::CreateStream();
                m_listener.SetReuseAddress(true);
                if (!m_listener.Bind(*plat::ParseIPv4("127.0.0.1"), m_port) || !m_listener.Listen(4)) m_listener.Close();
            }
            if (!m_cut.load() && m_listener.IsValid()) m_open = true;
            if (!client.IsValid()) {
                if (m_cut.load() || !m_listener.IsValid() ||
                    m_listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr, 20) != plat::SocketWaitResult::Ready) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                client = m_listener.Accept();
                server = plat::Socket::CreateStream();
                if (!client.IsValid() || !server.Connect(*plat::ParseIPv4("127.0.0.1"), m_serverPort, 5000)) {
                    client.Close();
                    server.Close();
                    continue;
                }
                ++m_relayed;
            }
            // One pass each way; either end closing closes the other.
            bool open = Copy(client, server, buf, sizeof buf) && Copy(server, client, buf, sizeof buf);
            if (!open) {
                client.Close();
                server.Close();
            }
        }
    }
    static bool Copy(plat::Socket& from, plat::Socket& to, char* buf, std::size_t size)
    {
        if (from.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, 2) != plat::SocketWaitResult::Ready) return true;
        const plat::SocketIo io = from.Receive(buf, size);
        if (io.Failed()) return io.WouldBlock();
        if (io.bytes == 0) return false;
        std::size_t sent = 0;
        while (sent < static_cast<std::size_t>(io.bytes)) {
            const plat::SocketIo out = to.Send(buf + sent, static_cast<std::size_t>(io.bytes) - sent);
            if (out.Failed()) {
                if (!out.WouldBlock()) return false;
                to.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), nullptr, 100);
                continue;
            }
            sent += static_cast<std::size_t>(out.bytes);
        }
        return true;
    }

    const std::uint16_t m_serverPort;
    plat::Socket m_listener;
    bool m_listening = false;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false}, m_cut{false}, m_open{true};
    std::atomic<int> m_relayed{0};
    std::thread m_thread;
};

}  // namespace mptest
