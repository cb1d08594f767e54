/*
 * Owns one Linux IPv4 socket descriptor: m_fd holds it, a negative value means none, a move hands
 * it over and the destructor closes it. Addresses come in network byte order and ports in host
 * order. Transfers restart when a signal interrupts them, and Result turns their return value and
 * errno into a SocketIo. A caller of a non-blocking socket sleeps in Wait until the socket is
 * ready, a SocketSignal is set or the time is up.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace plat {
namespace {

// Only the port is converted here; address_be must already be in network order, or the bytes of
// the address end up reversed on a little-endian machine.
sockaddr_in MakeAddress(std::uint32_t address_be, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address_be;
    return a;
}

// Must run straight after the system call, since any other call may overwrite errno. A return of 0
// is no error: it is the orderly end of a stream or an empty datagram.
SocketIo Result(long n)
{
    SocketIo io;
    if (n < 0) {
        io.error = errno;
        io.bytes = 0;
    } else {
        io.bytes = n;
    }
    return io;
}

}  // namespace

bool SocketIo::WouldBlock() const { return error == EAGAIN || error == EWOULDBLOCK; }

Socket::~Socket() { Close(); }

Socket::Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

Socket& Socket::operator=(Socket&& other) noexcept
{
    // Moving onto itself must not close the descriptor; otherwise the old one is closed first, or
    // it would leak.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// On failure the result wraps -1 and errno holds the reason until the next call changes it.
// SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
Socket Socket::CreateStream() { return Socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP)); }

Socket Socket::CreateDatagram() { return Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)); }

int Socket::LastError() { return errno; }

bool Socket::Connect(std::uint32_t address_be, std::uint16_t port)
{
    const sockaddr_in a = MakeAddress(address_be, port);
    int rc;
    do {
        rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

// Connects without blocking, waits at most timeout_ms for the outcome, then puts the old flags
// back. False leaves the reason in errno. A timeout does not cancel the attempt in the kernel.
bool Socket::Connect(std::uint32_t address_be, std::uint16_t port, int timeout_ms)
{
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
    const sockaddr_in a = MakeAddress(address_be, port);
    int rc;
    do {
        rc = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } while (rc < 0 && errno == EINTR);
    bool connected = rc == 0;
    if (!connected && errno == EINPROGRESS) {
        // The deadline is fixed once, so interrupted polls do not stretch the wait: with 500 ms
        // and a signal after 200, the next poll gets about 300. Zero or less times out at once
        // unless connect had already finished.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                errno = ETIMEDOUT;
                break;
            }
            pollfd p{m_fd, POLLOUT, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left.count()));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = ETIMEDOUT;
                break;
            }
            // Writability only says that the attempt has ended. SO_ERROR says how, for example
            // ECONNREFUSED, which is passed on through errno.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) connected = true;
            else errno = error;
            break;
        }
    }
    // Restoring the flags may change errno, which the caller still needs.
    const int saved = errno;
    ::fcntl(m_fd, F_SETFL, flags);
    errno = saved;
    return connected;
}

// Port 0 lets the kernel choose one, which LocalPort then reports.
bool Socket::Bind(std::uint32_t address_be, std::uint16_t port)
{
    const sockaddr_in a = MakeAddress(address_be, port);
    return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

bool Socket::Listen(int backlog) { return ::listen(m_fd, backlog) == 0; }

// The new socket comes back non-blocking whatever the listener's mode. An invalid one means
// failure or, on a non-blocking listener, that nobody is waiting.
Socket Socket::Accept()
{
    int fd;
    do {
        fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    Socket s(fd);
    // An accepted socket does not inherit O_NONBLOCK on Linux.
    if (s.IsValid() && !s.SetNonBlocking(true)) s.Close();
    return s;
}

bool Socket::SetNonBlocking(bool on)
{
    const int flags = ::fcntl(m_fd, F_GETFL, 0);
    if (flags < 0) return false;
    return ::fcntl(m_fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

// Has to be set before Bind to affect it.
bool Socket::SetReuseAddress(bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) == 0;
}

bool Socket::SetNoDelay(bool on)
{
    const int v = on ? 1 : 0;
    return ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) == 0;
}

// Gives 0 both on failure and for a socket that has no port yet.
std::uint16_t Socket::LocalPort() const
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

// MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that would end the
// process. A stream may take fewer bytes than asked, so the caller continues from bytes.
SocketIo Socket::Send(const void* data, std::size_t size)
{
    long n;
    do {
        n = ::send(m_fd, data, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return Result(n);
}

SocketIo Socket::Receive(void* data, std::size_t size)
{
    long n;
    do {
        n = ::recv(m_fd, data, size, 0);
    } while (n < 0 && errno == EINTR);
    return Result(n);
}

SocketIo Socket::SendTo(const void* data, std::size_t size, std::uint32_t address_be, std::uint16_t port)
{
    const sockaddr_in a = MakeAddress(address_be, port);
    long n;
    do {
        n = ::sendto(m_fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    } while (n < 0 && errno == EINTR);
    return Result(n);
}

// Never blocks, whatever the socket's mode. Peeking leaves the datagram queued, and bytes may
// exceed size: a 1200-byte datagram peeked into 16 bytes reports 1200 but stores 16. On failure
// from_be is 0.
SocketIo Socket::ReceiveFrom(void* data, std::size_t size, std::uint32_t& from_be, bool peek)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_TRUNC makes a peek report the datagram's whole length.
    const int flags = MSG_DONTWAIT | (peek ? (MSG_PEEK | MSG_TRUNC) : 0);
    long n;
    do {
        n = ::recvfrom(m_fd, data, size, flags, reinterpret_cast<sockaddr*>(&a), &len);
    } while (n < 0 && errno == EINTR);
    from_be = a.sin_addr.s_addr;
    return Result(n);
}

bool Socket::SetMulticastLoop(std::uint8_t on)
{
    return ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on) == 0;
}

bool Socket::SetMulticastTtl(std::uint8_t ttl)
{
    return ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
}

bool Socket::SetMulticastInterface(std::uint32_t interface_be)
{
    in_addr a{};
    a.s_addr = interface_be;
    return ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0;
}

// An interface of 0 leaves the choice to the kernel. The membership ends when the socket is
// closed.
bool Socket::JoinGroup(std::uint32_t group_be, std::uint32_t interface_be)
{
    ip_mreq m{};
    m.imr_multiaddr.s_addr = group_be;
    m.imr_interface.s_addr = interface_be;
    return ::setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
}

// Ends both directions but keeps the descriptor, so Close is still due. A socket that was not
// connected counts as success.
bool Socket::Shutdown()
{
    if (m_fd < 0) return false;
    return ::shutdown(m_fd, SHUT_RDWR) == 0 || errno == ENOTCONN;
}

bool Socket::Close()
{
    if (m_fd < 0) return false;
    // m_fd is cleared first, so a second Close returns false and cannot hit a number the kernel
    // has since given to another file.
    const int fd = m_fd;
    m_fd = -1;
    // The descriptor is gone even when close reports EINTR; never retry.
    return ::close(fd) == 0 || errno == EINTR;
}

SocketWaitResult Socket::Wait(std::uint32_t interest, const SocketSignal* signal, int timeout_ms) const
{
    if (m_fd < 0) return SocketWaitResult::Failed;
    pollfd p[2]{};
    nfds_t count = 0;
    const bool haveSignal = signal != nullptr && signal->IsValid();
    // The signal takes the first slot and the socket the last, so count - 1 finds the socket with
    // or without a signal.
    if (haveSignal) p[count++] = pollfd{signal->Descriptor(), POLLIN, 0};
    short events = 0;
    if (interest & (static_cast<std::uint32_t>(SocketInterest::Read) | static_cast<std::uint32_t>(SocketInterest::Accept)))
        events |= POLLIN;
    if (interest & static_cast<std::uint32_t>(SocketInterest::Write)) events |= POLLOUT;
    p[count++] = pollfd{m_fd, events, 0};

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        // A negative timeout waits without limit. Otherwise the remainder is worked out anew each
        // round and stops at 0, which still polls once.
        int wait_ms = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        const int n = ::poll(p, count, wait_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            return SocketWaitResult::Failed;
        }
        // The signal is looked at first, so it wins when the socket is ready too.
        if (haveSignal && (p[0].revents & POLLIN)) return SocketWaitResult::Signalled;
        const short got = p[count - 1].revents;
        if (got & POLLNVAL) return SocketWaitResult::Failed;
        // Hang-up and errors count as ready: the next transfer reports them.
        if (got & (events | POLLHUP | POLLERR)) return SocketWaitResult::Ready;
        if (n == 0) return SocketWaitResult::TimedOut;
    }
}

}  // namespace plat
