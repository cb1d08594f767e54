/*
 * Turns frames into bytes and back over a non-blocking socket. On the wire a frame is a fixed
 * header of little-endian fields, then the group name, then the payload. Read checks the header
 * before it takes in the rest and hands over a frame only when it is complete; Write sends the
 * block that Encode builds once and keeps. Frames are reference counted: the caller of Read
 * receives a reference, and Write uses one up whether it succeeds or throws.
 */
#include "zephlib/NetworkFrame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/Socket.h"
#include "platform/SocketSignal.h"
#include "zephlib/TCPexception.h"

namespace {

std::uint32_t ReadU32(const unsigned char* p)
{
    // Lowest byte first: 10 27 00 00 in hex reads as 10000. Each byte is widened before its shift,
    // since a high byte of 80 hex or more would not fit a signed int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteU32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t LengthToZero(const std::string& s)
{
    // A name of 'a', 'b', zero, 'c' counts as 2; without a zero the whole size counts.
    const auto zero = s.find('\0');
    return static_cast<std::uint32_t>(zero == std::string::npos ? s.size() : zero);
}

enum class Fill : std::uint8_t { Done, Closed, TimedOut, Stopped, Failed, NoData };

// Receives exactly `size` bytes. Before the first byte arrives a would-block means NoData (the
// caller was woken for nothing); after it, the wait for more is bounded by `rest_ms`.
Fill ReceiveAll(plat::Socket& s, const plat::SocketSignal* close, int rest_ms, char* out, std::size_t size,
                bool started, std::size_t& got)
{
    got = 0;
    while (got < size) {
        const plat::SocketIo io = s.Receive(out + got, size - got);
        if (io.Failed()) {
            if (!io.WouldBlock()) return Fill::Failed;
            // Only a header read can end here, as the other reads pass `started` as true. The
            // receive loop then goes back to its own wait.
            if (!started && got == 0) return Fill::NoData;
            // Each wait gets the full `rest_ms`, so the limit applies to a pause between bytes and
            // not to the whole frame.
            const auto w = s.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Read), close, rest_ms);
            if (w == plat::SocketWaitResult::Signalled) return Fill::Stopped;
            if (w == plat::SocketWaitResult::TimedOut) return Fill::TimedOut;
            if (w == plat::SocketWaitResult::Failed) return Fill::Failed;
            continue;
        }
        // Zero bytes from a stream socket mean the peer has closed its sending side.
        if (io.bytes == 0) return Fill::Closed;
        got += static_cast<std::size_t>(io.bytes);
        started = true;
    }
    return Fill::Done;
}

// Translates a failed fill for Read. A close counts as orderly only when no byte of a frame had
// arrived; that case and NoData leave `why` untouched.
NetworkFrame::ReadStatus FillFailure(Fill f, bool anyBytes, std::string& why)
{
    switch (f) {
    case Fill::Closed:
        if (!anyBytes) return NetworkFrame::ReadStatus::Closed;
        why = "the peer closed the connection inside a frame";
        return NetworkFrame::ReadStatus::Truncated;
    case Fill::TimedOut:
        why = "the peer stopped sending inside a frame";
        return NetworkFrame::ReadStatus::Truncated;
    case Fill::Stopped:
        why = "the connection was closed while a frame was arriving";
        return NetworkFrame::ReadStatus::Stopped;
    case Fill::NoData:
        return NetworkFrame::ReadStatus::NoData;
    case Fill::Failed:
    case Fill::Done:
        break;
    }
    why = "A socket error occurred when receiving the message data";
    return NetworkFrame::ReadStatus::Failed;
}

}  // namespace

NetworkFrame::Header NetworkFrame::Header::Decode(const unsigned char (&bytes)[kHeaderSize])
{
    Header h;
    h.magic = ReadU32(bytes);
    h.payloadLength = ReadU32(bytes + 4);
    h.groupNameLength = ReadU32(bytes + 8);
    h.kind = ReadU32(bytes + 12);
    h.reserved = ReadU32(bytes + 16);
    return h;
}

const char* NetworkFrame::Header::Refusal() const
{
    if (magic != kDataMagic && magic != 0) return "bad magic number";
    // Read receives the name into a stack array of this size, so the bound must hold before any
    // name byte is read.
    if (groupNameLength > kMaxGroupNameLength) return "group name longer than 32 bytes";
    if (payloadLength == 0) return "empty payload";
    if (payloadLength > kMaxPayloadLength) return "payload longer than 10,000,000 bytes";
    return nullptr;
}

NetworkFrame::NetworkFrame(std::uint32_t length, const void* payload, const std::string& groupName)
{
    m_header.magic = kDataMagic;
    m_header.payloadLength = length;
    m_header.kind = kData;
    SetGroupName(groupName);
    if (length > 0) {
        m_payload.reset(new char[length]);
        // A null payload with a length gives a block of zeros, so the header and the block still
        // agree.
        if (payload != nullptr) std::memcpy(m_payload.get(), payload, length);
        else std::memset(m_payload.get(), 0, length);
    }
}

NetworkFrame::NetworkFrame(const Header& header) : m_header(header) {}

NetworkFrame* NetworkFrame::MakeControl(Kind kind, const std::string& text)
{
    Header h;
    // An empty text gives length 0, which Refusal turns down at the receiving end.
    h.payloadLength = static_cast<std::uint32_t>(text.size());
    h.kind = kind;
    auto* f = new NetworkFrame(h);
    if (!text.empty()) {
        std::unique_ptr<char[]> block(new char[text.size()]);
        std::memcpy(block.get(), text.data(), text.size());
        f->SetPayload(std::move(block));
    }
    return f;
}

void NetworkFrame::SetGroupName(const std::string& name)
{
    m_groupName = name;
    // The full string is kept, but only the part before its first zero is counted and sent.
    m_header.groupNameLength = LengthToZero(name);
}

void NetworkFrame::SetPayload(std::unique_ptr<char[]> payload) { m_payload = std::move(payload); }

const char* NetworkFrame::Encode(std::size_t& length)
{
    const std::size_t total =
        std::size_t{kHeaderSize} + std::size_t{m_header.groupNameLength} + std::size_t{m_header.payloadLength};
    // Built on the first call only, so the name and payload must be final by then. The server's
    // end encodes before it queues a frame, which lets several queues share it without writing to
    // it.
    if (!m_wire) {
        m_wire.reset(new char[total]);
        char* p = m_wire.get();
        WriteU32(p, m_header.magic);
        WriteU32(p + 4, m_header.payloadLength);
        WriteU32(p + 8, m_header.groupNameLength);
        WriteU32(p + 12, m_header.kind);
        WriteU32(p + 16, 0);
        p += kHeaderSize;
        // The length field decides the room for the name: a longer string is cut, a shorter one
        // padded with zeros.
        const std::size_t nameBytes = std::min<std::size_t>(m_groupName.size(), m_header.groupNameLength);
        std::memcpy(p, m_groupName.data(), nameBytes);
        std::memset(p + nameBytes, 0, m_header.groupNameLength - nameBytes);
        p += m_header.groupNameLength;
        if (m_payload) std::memcpy(p, m_payload.get(), m_header.payloadLength);
        else std::memset(p, 0, m_header.payloadLength);
    }
    length = total;
    return m_wire.get();
}

std::string NetworkFrame::PayloadAsText() const
{
    if (!m_payload) return std::string();
    const char* p = m_payload.get();
    const std::size_t n = m_header.payloadLength;
    // The payload has no terminator of its own, so the search stops at its length.
    const void* zero = std::memchr(p, 0, n);
    return std::string(p, zero != nullptr ? static_cast<const char*>(zero) - p : n);
}

void NetworkFrame::Release()
{
    // The last release deletes the frame, so it must come from `new` and must not be touched after
    // the caller's own release.
    if (--m_refs == 0) delete this;
}

NetworkFrame::ReadStatus NetworkFrame::Read(plat::Socket& socket, const plat::SocketSignal* close, int rest_ms,
                                            NetworkFrame*& frame, std::string& why)
{
    return Read(socket, close, rest_ms, frame, why, Expect{});
}

NetworkFrame::ReadStatus NetworkFrame::Read(plat::Socket& socket, const plat::SocketSignal* close, int rest_ms,
                                            NetworkFrame*& frame, std::string& why, const Expect& expect)
{
    // Stays null unless the result is Frame, so the caller has nothing to release after a failure.
    frame = nullptr;
    unsigned char raw[kHeaderSize] = {};
    std::size_t got = 0;
    Fill f = ReceiveAll(socket, close, rest_ms, reinterpret_cast<char*>(raw), kHeaderSize, false, got);
    if (f != Fill::Done) return FillFailure(f, got > 0, why);

    const Header h = Header::Decode(raw);
    if (const char* refusal = h.Refusal()) {
        why = refusal;
        return ReadStatus::Refused;
    }
    // Refused on its header: nothing of what it claims to carry is waited for or kept.
    if (expect.nameOnly && h.kind != kName) {
        why = "a frame of kind " + std::to_string(h.kind) + " before a name";
        return ReadStatus::Refused;
    }
    if (h.payloadLength > expect.maxPayload) {
        why = "a frame of " + std::to_string(h.payloadLength) + " bytes where at most " + std::to_string(expect.maxPayload) +
              " are taken";
        return ReadStatus::Refused;
    }
    struct Releaser {
        void operator()(NetworkFrame* f) const { f->Release(); }
    };
    // Holds the reference until the frame is complete; each early return below releases it.
    std::unique_ptr<NetworkFrame, Releaser> made(new NetworkFrame(h));
    if (h.groupNameLength > 0) {
        char name[kMaxGroupNameLength];
        f = ReceiveAll(socket, close, rest_ms, name, h.groupNameLength, true, got);
        if (f != Fill::Done) return FillFailure(f, true, why);
        made->SetGroupName(std::string(name, h.groupNameLength));
        // A zero inside the name shortens the length field; keep it as it came so Encode stays exact.
        made->m_header.groupNameLength = h.groupNameLength;
    }
    // The block grows with the bytes that really arrive, never to a claimed size up front.
    std::size_t capacity = std::min<std::size_t>(h.payloadLength, 64 * 1024);
    std::unique_ptr<char[]> block(new char[capacity]);
    std::size_t have = 0;
    while (have < h.payloadLength) {
        // A payload of 200,000 bytes goes through blocks of 65,536, 131,072 and 200,000. The
        // capacity never passes the payload length, so no byte of the next frame is read into this
        // one.
        if (have == capacity) {
            const std::size_t bigger = std::min<std::size_t>(h.payloadLength, capacity * 2);
            std::unique_ptr<char[]> grown(new char[bigger]);
            std::memcpy(grown.get(), block.get(), have);
            block = std::move(grown);
            capacity = bigger;
        }
        f = ReceiveAll(socket, close, rest_ms, block.get() + have, capacity - have, true, got);
        if (f != Fill::Done) return FillFailure(f, true, why);
        have += got;
    }
    made->SetPayload(std::move(block));
    // The reference passes to the caller, who must release it.
    frame = made.release();
    return ReadStatus::Frame;
}

void NetworkFrame::Write(plat::Socket& socket, plat::SocketSignal* close, int stall_ms, NetworkFrame* frame)
{
    struct Consume {
        NetworkFrame* f;
        // Runs on return and on throw alike, and keeps the encoded bytes alive until the loop is
        // done with them.
        ~Consume() { f->Release(); }
    } consume{frame};
    std::size_t length = 0;
    const char* wire = frame->Encode(length);
    std::size_t sent = 0;
    while (sent < length) {
        const plat::SocketIo io = socket.Send(wire + sent, length - sent);
        if (!io.Failed()) {
            // A send may take only part of the block; the next one starts where it stopped.
            sent += static_cast<std::size_t>(io.bytes);
            continue;
        }
        if (io.WouldBlock()) {
            // The limit starts anew with each wait, so a slow peer that keeps taking bytes is not
            // cut off.
            const auto w = socket.Wait(static_cast<std::uint32_t>(plat::SocketInterest::Write), close, stall_ms);
            if (w == plat::SocketWaitResult::Ready) continue;
        }
        // Part of the frame may be out already, and a new frame after it would be misread. The
        // signal therefore ends the whole connection, which the server's writer thread relies on.
        if (close != nullptr) close->Set();
        throw TCPexception("Socket error in Send operation");
    }
}
