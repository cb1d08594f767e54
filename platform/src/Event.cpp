/*
 * Implements events on Linux eventfd counters, where a non-zero count means signalled, and a wait
 * over several waitable objects at once. Set adds to the count and a read clears it. WaitAny polls
 * the descriptors and then calls TryAcquire on the ready ones, because only that call decides
 * which waiter gets an auto-reset signal.
 */
#include "platform/Event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace plat {

Event::Event(Reset mode, bool initiallySignalled)
    : m_fd(::eventfd(initiallySignalled ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), m_mode(mode)
{
}

Event::~Event()
{
    if (m_fd >= 0) ::close(m_fd);
}

void Event::Set()
{
    if (m_fd < 0) return;
    const std::uint64_t one = 1;
    // Only fails when the counter is near its limit, which still leaves the event signalled.
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void Event::ResetEvent()
{
    if (m_fd < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(m_fd, &count, sizeof count);
}

bool Event::IsSet() const
{
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    // Polls with a zero timeout and does not read, so the signal stays in place.
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool Event::TryAcquire()
{
    if (m_mode == Reset::Manual) return IsSet();
    // Reading takes the whole count back to zero: one wait consumes the signal, however often it was set.
    std::uint64_t count = 0;
    // With the count at zero the read fails and returns -1, so a waiter that lost the race gets
    // false instead of blocking.
    return ::read(m_fd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

std::size_t WaitAny(std::span<Waitable* const> objects, std::uint32_t timeout_ms)
{
    // With nothing to wait on, an infinite wait could not end, so an empty list is a failure.
    if (objects.empty()) return kWaitFailed;
    std::vector<pollfd> fds(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] == nullptr || objects[i]->WaitFd() < 0) return kWaitFailed;
        fds[i] = pollfd{objects[i]->WaitFd(), POLLIN, 0};
    }
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps the total wait bounded when poll is interrupted or a signal goes to
    // another waiter; each round waits only for what is left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int wait_ms = -1;
        if (timeout_ms != kInfinite) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait_ms = left > 0 ? static_cast<int>(left) : 0;
        }
        for (auto& f : fds) f.revents = 0;
        const int ready = ::poll(fds.data(), fds.size(), wait_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return kWaitFailed;
        }
        // The scan runs in list order, so the lowest index wins when several are ready.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Another waiter may have taken an auto-reset signal since the poll; then look further.
            if (fds[i].revents != 0 && objects[i]->TryAcquire()) return i;
        }
        // Times out only after a poll with zero wait. The time left is rounded down to whole
        // milliseconds, so a longer poll that ends empty is followed by another look.
        if (ready == 0 && wait_ms == 0) return kWaitTimeout;
    }
}

std::size_t WaitAny(std::initializer_list<Waitable*> objects, std::uint32_t timeout_ms)
{
    return WaitAny(std::span<Waitable* const>(objects.begin(), objects.size()), timeout_ms);
}

bool WaitOne(Waitable& object, std::uint32_t timeout_ms)
{
    Waitable* list[] = {&object};
    // Index 0 is the only success for a one-element list; timeout and failure both give false.
    return WaitAny(list, timeout_ms) == 0;
}

}  // namespace plat
