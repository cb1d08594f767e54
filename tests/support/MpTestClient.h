#pragma once
// A multiplayer client for tests: a raw loopback socket speaking the network library's frames and the
// messages' envelope, nothing of the client program. Several may live in one process; it sends what a
// hostile client would as readily as what an honest one does.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "MPLR/Messages.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "zephlib/NetworkFrame.h"

namespace mptest {

/// One message as the server sent it.
struct Received {
    std::uint32_t kind = 0;  ///< frame kind (0 data, 1 name, 2 joined group, 3 left group)
    std::string group;       ///< frame group (data frames)
    std::string sender;
    std::uint32_t serial = 0;
    std::uint32_t type = 0;  ///< message type of a data frame
    std::string body;
    /// The body read into its message class (null when it does not read).
    std::unique_ptr<MessageBase> Decode() const
    {
        std::unique_ptr<MessageBase> m = CreateMessage(type);
        if (!m) return m;
        ByteReader r(body);
        m->Read(r);
        if (!r.ok()) m.reset();
        return m;
    }
};

class MpTestClient {
public:
    /// Connects and announces `name` (a raw client may announce any name).
    MpTestClient(std::uint16_t port, const std::string& name) : m_name(name)
    {
        m_socket = plat::Socket::CreateStream();
        m_connected = m_socket.Connect(*plat::ParseIPv4("127.0.0.1"), port);
        if (m_connected) SendRaw(Frame(0, NetworkFrame::kName, "", name));
    }
    bool Connected() const { return m_connected; }
    const std::string& Name() const { return m_name; }

    static std::string Frame(std::uint32_t magic, std::uint32_t kind, const std::string& group, const std::string& payload)
    {
        ByteWriter w;
        for (std::uint32_t v : {magic, static_cast<std::uint32_t>(payload.size()), static_cast<std::uint32_t>(group.size()), kind, 0u})
            w.u32(v);
        return w.Data() + group + payload;
    }
    static std::string Envelope(const std::string& sender, std::uint32_t serial, const MessageBase& m)
    {
        ByteWriter w;
        w.str16(sender);
        w.u32(serial);
        w.u32(static_cast<std::uint32_t>(m.GetType()));
        m.Write(w);
        return w.Data();
    }

    /// Writes the bytes as they are; false when the connection refused them.
    bool SendRaw(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const plat::SocketIo io = m_socket.Send(bytes.data() + sent, bytes.size() - sent);
            if (io.Failed()) {
                if (!io.WouldBlock()) return false;
                m_socket.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), nullptr, 1000);
                continue;
            }
            sent += static_cast<std::size_t>(io.bytes);
        }
        return true;
    }
    /// The message in an envelope with this client's name, as a data frame to `group`.
    bool Send(const MessageBase& m, const std::string& group = "default")
    {
        return SendRaw(Frame(NetworkFrame::kDataMagic, NetworkFrame::kData, group, Envelope(m_name, m_serial++, m)));
    }
    bool SendPayload(const std::string& payload, const std::string& group = "default")
    {
        return SendRaw(Frame(NetworkFrame::kDataMagic, NetworkFrame::kData, group, payload));
    }

    /// The next data message of that type (others before it are kept), or kind 0 type 0 when none came.
    Received Next(std::uint32_t type, std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it)
                if (it->kind == NetworkFrame::kData && it->type == type) {
                    Received r = std::move(*it);
                    m_inbox.erase(it);
                    return r;
                }
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline || !ReadOne(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now))) return {};
        }
    }
    /// Every data message's type that arrives within `quiet` of the last, in order (the inbox is emptied).
    std::deque<Received> Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(500))
    {
        while (ReadOne(quiet)) {
        }
        std::deque<Received> out;
        out.swap(m_inbox);
        return out;
    }
    /// True when the server closed the connection within the time.
    bool Closed(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline)
            if (!ReadOne(std::chrono::milliseconds(100)) && m_closed) return true;
        return m_closed;
    }

private:
    bool Fill(std::size_t need, std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        char buf[65536];
        while (m_buffer.size() < need && !m_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (m_socket.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, static_cast<int>(left.count())) !=
                plat::SocketWaitResult::Ready)
                return false;
            const plat::SocketIo io = m_socket.Receive(buf, sizeof buf);
            if (io.Failed()) {
                if (io.WouldBlock()) continue;
                m_closed = true;
                break;
            }
            if (io.bytes == 0) {
                m_closed = true;
                break;
            }
            m_buffer.append(buf, static_cast<std::size_t>(io.bytes));
        }
        return m_buffer.size() >= need;
    }
    bool ReadOne(std::chrono::milliseconds patience)
    {
        if (!Fill(NetworkFrame::kHeaderSize, patience)) return false;
        ByteReader h(m_buffer);
        h.u32();
        const std::uint32_t length = h.u32(), groupLength = h.u32(), kind = h.u32();
        if (!Fill(NetworkFrame::kHeaderSize + groupLength + length, std::chrono::seconds(30))) return false;
        Received r;
        r.kind = kind;
        r.group = std::string(m_buffer.substr(NetworkFrame::kHeaderSize, groupLength).c_str());
        const std::string payload = m_buffer.substr(NetworkFrame::kHeaderSize + groupLength, length);
        m_buffer.erase(0, NetworkFrame::kHeaderSize + groupLength + length);
        if (kind == NetworkFrame::kData) {
            ByteReader e(payload);
            r.sender = e.str16();
            r.serial = e.u32();
            r.type = e.u32();
            r.body = payload.substr(std::min(e.Pos(), payload.size()));
        } else {
            r.body = payload;
        }
        m_inbox.push_back(std::move(r));
        return true;
    }

    std::string m_name;
    plat::Socket m_socket;
    bool m_connected = false;
    bool m_closed = false;
    std::uint32_t m_serial = 0;
    std::string m_buffer;
    std::deque<Received> m_inbox;
};

}  // namespace mptest
