/*
 * Listens on a loopback port and serves one client connection at a time with no thread of its own:
 * the client's bytes are read only while Accept, Next or ClientClosed runs. Those three pull
 * frames through ReadOne, which has Fill gather bytes in m_buffer and then cuts one whole frame
 * off the front. Frames that nobody has asked for yet wait in m_inbox, where Next finds them
 * later. Accept has to succeed before a test sends or reads, and it empties the buffer and the
 * inbox left by the previous client.
 */
#pragma once
// A scripted multiplayer server for client tests: a loopback listener that takes one client at a time,
// speaks the network library's frames and the messages' envelope, sends what a test scripts (damaged
// frames and bodies as readily as good ones) and records what the client sends.
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/NetAddress.h"
#include "platform/Socket.h"
#include "support/MpTestClient.h"

namespace mptest {

class MpTestServer {
public:
    MpTestServer()
    {
        m_listener = plat::Socket::CreateStream();
        m_listener.SetReuseAddress(true);
        // Port 0 lets the system pick a free port, which Port() then reports. A failed bind skips
        // Listen and leaves m_listening false.
        m_listening = m_listener.Bind(*plat::ParseIPv4("127.0.0.1"), 0) && m_listener.Listen(4);
    }
    bool Listening() const { return m_listening; }
    std::uint16_t Port() const { return m_listener.LocalPort(); }

    /// Takes the next client and reads its name announcement; false when none came in time.
    bool Accept(std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        // The patience applies twice: once to the wait for a connection and again, from a new
        // deadline, to the wait for the name frame.
        if (m_listener.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Accept), nullptr,
                            static_cast<int>(patience.count())) != plat::SocketWaitResult::Ready)
            return false;
        m_client = m_listener.Accept();
        // Bytes or messages left over from the previous client would otherwise be taken for this
        // one's.
        m_buffer.clear();
        m_inbox.clear();
        m_closed = false;
        if (!m_client.IsValid()) return false;
        for (const auto deadline = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < deadline;) {
            Received r;
            if (!ReadOne(r, std::chrono::milliseconds(100))) continue;
            if (r.kind == NetworkFrame::kName) {
                m_clientName = r.body;
                return true;
            }
            // Frames that arrive ahead of the name are kept, so Next can still return them.
            m_inbox.push_back(std::move(r));
        }
        return false;
    }
    const std::string& ClientName() const { return m_clientName; }

    bool SendRaw(const std::string& bytes)
    {
        std::size_t sent = 0;
        // Send may take only part of the bytes: if 4 of 10 go out, the next round offers the 6
        // from offset 4. A full socket waits up to a second for room and tries again; any other
        // failure ends the send.
        while (sent < bytes.size()) {
            const plat::SocketIo io = m_client.Send(bytes.data() + sent, bytes.size() - sent);
            if (io.Failed()) {
                if (!io.WouldBlock()) return false;
                m_client.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), nullptr, 1000);
                continue;
            }
            sent += static_cast<std::size_t>(io.bytes);
        }
        return true;
    }
    /// A message in the server's envelope, as a data frame to `group`.
    bool Send(const MessageBase& m, const std::string& group = "default")
    {
        // The serial goes up by one per Send and carries on across clients, as Accept does not
        // reset it. SendPayload adds no envelope, so its caller supplies the serial inside the
        // payload.
        return SendPayload(MpTestClient::Envelope(m_name, m_serial++, m), group);
    }
    bool SendPayload(const std::string& payload, const std::string& group = "default")
    {
        return SendRaw(MpTestClient::Frame(NetworkFrame::kDataMagic, NetworkFrame::kData, group, payload));
    }
    /// Ends the client's connection.
    void Drop() { m_client.Close(); }

    /// True when the client closed its connection within the time.
    bool ClientClosed(std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!m_closed && std::chrono::steady_clock::now() < deadline) {
            Received r;
            // Reading is how a close is noticed, so messages that come in meanwhile are stored for
            // Next.
            if (ReadOne(r, std::chrono::milliseconds(50))) m_inbox.push_back(std::move(r));
        }
        return m_closed;
    }
    /// The next data message of that type the client sent (others before it are kept); type 0 when none.
    Received Next(std::uint32_t type, std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            // The inbox is searched before the deadline and m_closed are looked at, so a message
            // already stored is found even with no patience left or after the client has gone.
            for (auto it = m_inbox.begin(); it != m_inbox.end(); ++it)
                if (it->kind == NetworkFrame::kData && it->type == type) {
                    Received r = std::move(*it);
                    m_inbox.erase(it);
                    return r;
                }
            if (std::chrono::steady_clock::now() >= deadline || m_closed) return {};
            Received r;
            if (ReadOne(r, std::chrono::milliseconds(50))) m_inbox.push_back(std::move(r));
        }
    }

private:
    // Reads until m_buffer holds at least `need` bytes. A receive may bring more than that; the
    // surplus stays as the start of the next frame. On a timeout the partial bytes stay too, and a
    // later call continues from them.
    bool Fill(std::size_t need, std::chrono::milliseconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        char buf[65536];
        while (m_buffer.size() < need && !m_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (m_client.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), nullptr, static_cast<int>(left.count())) !=
                plat::SocketWaitResult::Ready)
                return false;
            const plat::SocketIo io = m_client.Receive(buf, sizeof buf);
            if (io.Failed() && io.WouldBlock()) continue;
            // Zero bytes means the client closed its side in good order; a hard error counts as
            // closed as well.
            if (io.Failed() || io.bytes == 0) {
                m_closed = true;
                break;
            }
            m_buffer.append(buf, static_cast<std::size_t>(io.bytes));
        }
        return m_buffer.size() >= need;
    }
    bool ReadOne(Received& r, std::chrono::milliseconds patience)
    {
        if (!Fill(NetworkFrame::kHeaderSize, patience)) return false;
        ByteReader h(m_buffer);
        h.u32();
        // The declarators are evaluated left to right, which matches the order of the words in the
        // header.
        const std::uint32_t length = h.u32(), groupLength = h.u32(), kind = h.u32();
        // Once a header is in, the rest of the frame gets 30 seconds whatever the caller's
        // patience. Nothing has been removed yet, so after a timeout the next call parses the same
        // header again.
        if (!Fill(NetworkFrame::kHeaderSize + groupLength + length, std::chrono::seconds(30))) return false;
        r.kind = kind;
        r.group = std::string(m_buffer.substr(NetworkFrame::kHeaderSize, groupLength).c_str());
        const std::string payload = m_buffer.substr(NetworkFrame::kHeaderSize + groupLength, length);
        // With a group of 8 bytes and a payload of 20, the header and 28 bytes go, leaving the
        // next frame at the front.
        m_buffer.erase(0, NetworkFrame::kHeaderSize + groupLength + length);
        if (kind == NetworkFrame::kData) {
            ByteReader e(payload);
            r.sender = e.str16();
            r.serial = e.u32();
            r.type = e.u32();
            // The body is what follows the envelope. The min keeps substr from throwing if the
            // reader's position lies past the end of a short payload.
            r.body = payload.substr(std::min(e.Pos(), payload.size()));
        } else {
            r.body = payload;
        }
        return true;
    }

    std::string m_name = "Hub";
    plat::Socket m_listener;
    plat::Socket m_client;
    bool m_listening = false;
    bool m_closed = false;
    std::string m_clientName;
    std::uint32_t m_serial = 0;
    std::string m_buffer;
    std::deque<Received> m_inbox;
};

}  // namespace mptest
