#pragma once
// One frame of the TCP network: a 20-byte header of five little-endian u32 fields, the group name
// (0..32 bytes, no terminating zero) and the payload. Kind 0 carries data for a group; kinds 1..3
// carry a connection's name and its joining and leaving of groups.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class Socket;
class SocketSignal;
}

class NetworkFrame {
public:
    static constexpr std::uint32_t kDataMagic = 0xCAFED00D;
    static constexpr std::uint32_t kHeaderSize = 20;
    static constexpr std::uint32_t kMaxGroupNameLength = 32;
    static constexpr std::uint32_t kMaxPayloadLength = 10'000'000;

    enum Kind : std::uint32_t { kData = 0, kName = 1, kJoinedGroup = 2, kLeftGroup = 3 };

    struct Header {
        std::uint32_t magic = 0;
        std::uint32_t payloadLength = 0;
        std::uint32_t groupNameLength = 0;
        std::uint32_t kind = 0;
        std::uint32_t reserved = 0;

        static Header Decode(const unsigned char (&bytes)[kHeaderSize]);
        /// Why a reader refuses this header, or null when it is acceptable.
        const char* Refusal() const;
    };

    /// Data frame: a copy of `length` bytes addressed to `groupName`.
    NetworkFrame(std::uint32_t length, const void* payload, const std::string& groupName);
    explicit NetworkFrame(const Header& header);
    /// Control frame of `kind` (1..3) carrying `text`, without a group name.
    static NetworkFrame* MakeControl(Kind kind, const std::string& text);

    NetworkFrame(const NetworkFrame&) = delete;
    NetworkFrame& operator=(const NetworkFrame&) = delete;

    void SetGroupName(const std::string& name);
    /// Takes ownership; the payload length field is left as it is.
    void SetPayload(std::unique_ptr<char[]> payload);

    /// The wire form, built on the first call and kept.
    const char* Encode(std::size_t& length);

    bool IsControl() const { return m_header.kind != kData; }
    std::uint32_t GetKind() const { return m_header.kind; }
    const Header& GetHeader() const { return m_header; }
    const std::string& GetGroupName() const { return m_groupName; }
    std::uint32_t GetPayloadLength() const { return m_header.payloadLength; }
    const char* GetPayload() const { return m_payload.get(); }
    /// Hands the payload block to the caller (who frees it as an array).
    std::unique_ptr<char[]> TakePayload() { return std::move(m_payload); }
    std::string PayloadAsText() const;

    void Retain() { ++m_refs; }
    /// Drops one reference; the last one deletes the frame.
    void Release();

    /// Outcome of reading one frame from a stream.
    enum class ReadStatus : std::uint8_t {
        Frame = 0,      ///< a whole frame was read
        Closed = 1,     ///< the peer closed between frames
        Refused = 2,    ///< the header broke a limit; the stream is out of step from here
        Truncated = 3,  ///< the peer closed, or stopped sending, inside a frame
        Stopped = 4,    ///< the close signal was set while waiting for the rest of a frame
        Failed = 5,     ///< a socket error
        NoData = 6,     ///< nothing was waiting after all
    };
    /// What a reader takes beyond the limits every header keeps (a header outside them is refused).
    struct Expect {
        std::uint32_t maxPayload = kMaxPayloadLength;
        /// Only a name announcement (kind 1).
        bool nameOnly = false;
    };
    /// Reads one frame from a non-blocking stream. Once the first byte is in, waits at most
    /// `rest_ms` for each further piece. `frame` is set only for ReadStatus::Frame; `why` names
    /// the problem otherwise.
    static ReadStatus Read(plat::Socket& socket, const plat::SocketSignal* close, int rest_ms,
                           NetworkFrame*& frame, std::string& why, const Expect& expect);
    static ReadStatus Read(plat::Socket& socket, const plat::SocketSignal* close, int rest_ms,
                           NetworkFrame*& frame, std::string& why);
    /// Writes the whole frame on a non-blocking stream and releases one reference, also on failure.
    /// A socket error, a peer that accepts nothing for `stall_ms`, or a set close signal sets the
    /// close signal and raises TCPexception "Socket error in Send operation".
    static void Write(plat::Socket& socket, plat::SocketSignal* close, int stall_ms, NetworkFrame* frame);

private:
    ~NetworkFrame() = default;

    Header m_header;
    std::string m_groupName;
    std::atomic<std::uint32_t> m_refs{1};
    std::unique_ptr<char[]> m_wire;
    std::unique_ptr<char[]> m_payload;
};
