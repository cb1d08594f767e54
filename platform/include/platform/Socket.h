#pragma once
// IPv4 stream and datagram sockets for the network layer: blocking connect, listen and accept,
// non-blocking transfers, and an event-select style wait built on poll().
#include <cstddef>
#include <cstdint>

#include "platform/SocketSignal.h"

namespace plat {

/// What a wait asks for; values may be or-ed together.
enum class SocketInterest : std::uint32_t { Read = 1u << 0, Write = 1u << 1, Accept = 1u << 2 };
constexpr std::uint32_t operator|(SocketInterest a, SocketInterest b)
{
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}

/// Outcome of Socket::Wait.
enum class SocketWaitResult : std::uint8_t {
    Signalled = 0,  ///< the stop or close signal is set (checked first)
    Ready = 1,      ///< readable / accept ready / writable, or the peer closed (a read then returns 0)
    TimedOut = 2,
    Failed = 3,     ///< the wait itself failed or the socket is invalid
};

/// Outcome of a send or receive call.
struct SocketIo {
    long bytes = 0;      ///< bytes moved; 0 from a stream receive means the peer closed
    int error = 0;       ///< errno of a failed call, 0 on success
    bool Failed() const { return error != 0; }
    bool WouldBlock() const;
};

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static Socket CreateStream();
    static Socket CreateDatagram();

    bool IsValid() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    /// errno of the last failed call on this thread.
    static int LastError();

    /// Blocking connect; address in network byte order, port in host order.
    bool Connect(std::uint32_t address_be, std::uint16_t port);
    /// Connect that gives up after `timeout_ms` (the socket is left blocking as before).
    bool Connect(std::uint32_t address_be, std::uint16_t port, int timeout_ms);
    bool Bind(std::uint32_t address_be, std::uint16_t port);
    bool Listen(int backlog);
    /// A connection that is ready, made non-blocking; invalid when none is waiting.
    Socket Accept();

    bool SetNonBlocking(bool on);
    bool SetReuseAddress(bool on);
    bool SetNoDelay(bool on);
    /// The port this socket is bound to (host order), 0 when unknown.
    std::uint16_t LocalPort() const;

    SocketIo Send(const void* data, std::size_t size);
    SocketIo Receive(void* data, std::size_t size);
    SocketIo SendTo(const void* data, std::size_t size, std::uint32_t address_be, std::uint16_t port);
    /// Receives one datagram; `from_be` gets the sender. When `peek` the datagram stays queued and
    /// `bytes` is its full length even when longer than `size`.
    SocketIo ReceiveFrom(void* data, std::size_t size, std::uint32_t& from_be, bool peek = false);

    bool SetMulticastLoop(std::uint8_t on);
    bool SetMulticastTtl(std::uint8_t ttl);
    bool SetMulticastInterface(std::uint32_t interface_be);
    bool JoinGroup(std::uint32_t group_be, std::uint32_t interface_be);

    /// Both directions; an unconnected datagram socket (ENOTCONN) counts as success.
    bool Shutdown();
    /// Closes the descriptor; true when there was one and it closed cleanly.
    bool Close();

    /// Sleeps until `signal` is set (checked first), the socket is ready for `interest`
    /// (a SocketInterest mask), or `timeout_ms` passes (negative: no limit).
    SocketWaitResult Wait(std::uint32_t interest, const SocketSignal* signal, int timeout_ms) const;

private:
    int m_fd = -1;
};

}  // namespace plat
