#pragma once
// A loopback relay between clients and a server for tests of lost connections: clients connect to the
// relay's port, each connection is carried to the server's port byte for byte, and a test can cut every
// connection it carries (both sides closed, and the port closed: new connections are refused) and
// restore it (the same port listens again).
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/NetAddress.h"
#include "platform/Socket.h"

namespace mptest {

class MpRelay {
public:
    /// Listens on a free loopback port for connections to carry to 127.0.0.1:`serverPort`.
    explicit MpRelay(std::uint16_t serverPort) : m_serverPort(serverPort)
    {
        m_listener = plat::Socket::CreateStream();
        m_listener.SetReuseAddress(true);
        m_listening = m_listener.Bind(*plat::ParseIPv4("127.0.0.1"), 0) && m_listener.Listen(8);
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
    std::uint16_t Port() const { return m_port; }

    /// Closes both sides of every carried connection and the relay's port, so that new connections are
    /// refused. Returns once they are closed.
    void Cut()
    {
        m_cut = true;
        WaitForRelayPass();
    }
    /// The same port listens again and new connections are carried; false when the port could not be
    /// taken again.
    bool Restore()
    {
        m_cut = false;
        WaitForRelayPass();
        return m_listenerOpen.load();
    }
    bool IsCut() const { return m_cut.load(); }
    /// Connections carried now.
    std::size_t Carried() const { return m_carried.load(); }
    /// Connections carried since the relay began.
    int Relayed() const { return m_relayed.load(); }
    /// Connections the server did not take.
    std::size_t Refused() const { return m_refused.load(); }

private:
    struct Side {
        plat::Socket socket;
        std::string pending;  // bytes read from the other side, not yet written to this one
    };
    struct Pair {
        Side client, server;
        bool done = false;
    };
    static constexpr std::size_t kMaxPending = std::size_t{1} << 20;

    void WaitForRelayPass()
    {
        const std::uint64_t seen = m_passes.load();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two passes: the one under way may have begun before the cut.
        while (m_passes.load() < seen + 2 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void AcceptOne()
    {
        plat::Socket client = m_listener.Accept();
        if (!client.IsValid()) return;
        plat::Socket server = plat::Socket::CreateStream();
        if (!server.Connect(*plat::ParseIPv4("127.0.0.1"), m_serverPort, 5000) || !server.SetNonBlocking(true)) {
            ++m_refused;
            client.Close();
            return;
        }
        client.SetNoDelay(true);
        server.SetNoDelay(true);
        auto pair = std::make_unique<Pair>();
        pair->client.socket = std::move(client);
        pair->server.socket = std::move(server);
        m_pairs.push_back(std::move(pair));
        ++m_relayed;
    }

    /// Reads what `from` has into `to`'s pending bytes; false when `from` closed or failed.
    static bool Carry(Side& from, Side& to)
    {
        char buf[65536];
        while (to.pending.size() < kMaxPending) {
            const plat::SocketIo io = from.socket.Receive(buf, sizeof buf);
            if (io.Failed()) return io.WouldBlock();
            if (io.bytes == 0) return false;
            to.pending.append(buf, static_cast<std::size_t>(io.bytes));
        }
        return true;
    }
    static bool Flush(Side& side)
    {
        while (!side.pending.empty()) {
            const plat::SocketIo io = side.socket.Send(side.pending.data(), side.pending.size());
            if (io.Failed()) return io.WouldBlock();
            side.pending.erase(0, static_cast<std::size_t>(io.bytes));
        }
        return true;
    }

    void Run()
    {
        while (!m_stop) {
            if (m_cut) {
                for (auto& p : m_pairs) p->done = true;
                if (m_listener.IsValid()) m_listener.Close();
                m_listenerOpen = false;
            } else if (!m_listener.IsValid()) {
                // Restored: the port the clients know, taken again.
                m_listener = plat::Socket::CreateStream();
                m_listener.SetReuseAddress(true);
                m_listenerOpen = m_listener.Bind(*plat::ParseIPv4("127.0.0.1"), m_port) && m_listener.Listen(8);
                if (!m_listenerOpen) m_listener.Close();
            }
            std::erase_if(m_pairs, [](const std::unique_ptr<Pair>& p) {
                if (!p->done) return false;
                p->client.socket.Close();
                p->server.socket.Close();
                return true;
            });
            m_carried = m_pairs.size();
            ++m_passes;
            std::vector<pollfd> fds;
            // A closed listener's slot stays, ignored by poll (negative descriptor).
            fds.push_back({m_listener.IsValid() ? m_listener.Descriptor() : -1, POLLIN, 0});
            for (auto& p : m_pairs) {
                const auto events = [](const Side& self, const Side& other) {
                    short e = 0;
                    if (other.pending.size() < kMaxPending) e |= POLLIN;
                    if (!self.pending.empty()) e |= POLLOUT;
                    return e;
                };
                fds.push_back({p->client.socket.Descriptor(), events(p->client, p->server), 0});
                fds.push_back({p->server.socket.Descriptor(), events(p->server, p->client), 0});
            }
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            if ((fds[0].revents & POLLIN) != 0) AcceptOne();
            for (std::size_t i = 0; i < m_pairs.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
                Pair& p = *m_pairs[i];
                const short c = fds[1 + 2 * i].revents, s = fds[2 + 2 * i].revents;
                bool ok = true;
                if ((c & (POLLIN | POLLHUP | POLLERR)) != 0) ok = Carry(p.client, p.server) && ok;
                if ((s & (POLLIN | POLLHUP | POLLERR)) != 0) ok = Carry(p.server, p.client) && ok;
                ok = Flush(p.client) && Flush(p.server) && ok;
                // One side gone: the other hears it as the connection's end, as with a real network.
                if (!ok) {
                    Flush(p.client);
                    Flush(p.server);
                    p.done = true;
                }
            }
        }
        for (auto& p : m_pairs) {
            p->client.socket.Close();
            p->server.socket.Close();
        }
        m_pairs.clear();
        m_carried = 0;
    }

    const std::uint16_t m_serverPort;
    plat::Socket m_listener;
    bool m_listening = false;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_listenerOpen{true};
    std::vector<std::unique_ptr<Pair>> m_pairs;  // the relay's thread only
    std::atomic<bool> m_stop{false}, m_cut{false};
    std::atomic<std::size_t> m_carried{0}, m_refused{0};
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<int> m_relayed{0};
    std::thread m_thread;
};

}  // namespace mptest
