/*
 * Makes a flag out of an eventfd counter, so that a thread sleeping in poll can be woken. Set adds
 * one, Reset reads the counter back to zero, and a descriptor that could not be made turns them
 * into no-ops.
 */
#include "platform/SocketSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plat {

SocketSignal::SocketSignal() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SocketSignal::~SocketSignal()
{
    if (m_fd >= 0) ::close(m_fd);
}

void SocketSignal::Set()
{
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    // The counter only grows while set; a full counter (EAGAIN) is still set.
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read takes the whole count, so three Sets need one Reset. The descriptor is non-blocking, so
// resetting an unset signal returns at once.
void SocketSignal::Reset()
{
    if (m_fd < 0) return;
    std::uint64_t value = 0;
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool SocketSignal::IsSet() const
{
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    int n;
    do {
        n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace plat
