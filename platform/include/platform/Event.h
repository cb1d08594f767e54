#pragma once
// Events and waits: the libraries' threads sleep on a stop event and a work event at once.
//
//   plat::Event stop(plat::Event::Reset::Manual), data(plat::Event::Reset::Auto);
//   plat::Waitable* list[] = {&stop, &data};
//   std::size_t which = plat::WaitAny(list);   // 0 = stop, 1 = data (data is consumed)
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace plat {

/// Anything a thread can wait on together with events: it exposes a file descriptor that polls
/// readable while it is signalled. Other stand-ins (sockets) implement it too.
class Waitable {
public:
    virtual ~Waitable() = default;
    /// Descriptor that polls readable while signalled.
    virtual int WaitFd() const = 0;
    /// Called after the descriptor polled readable: true when the object is still signalled, and
    /// then consumes the signal if the object resets itself on a successful wait.
    virtual bool TryAcquire() = 0;
};

/// A manual-reset event stays signalled until `Reset`; an auto-reset event releases one wait and
/// resets itself.
class Event : public Waitable {
public:
    enum class Reset { Manual, Auto };
    explicit Event(Reset mode, bool initiallySignalled = false);
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    /// True while signalled; does not consume an auto-reset signal.
    bool IsSet() const;
    bool Valid() const { return m_fd >= 0; }

    int WaitFd() const override { return m_fd; }
    bool TryAcquire() override;

private:
    int m_fd;
    Reset m_mode;
};

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::size_t kWaitTimeout = static_cast<std::size_t>(-1);
constexpr std::size_t kWaitFailed = static_cast<std::size_t>(-2);

/// Waits until one of `objects` is signalled or `timeout_ms` has passed (`kInfinite`: no limit).
/// Returns the lowest index signalled, consuming only that object's signal (auto-reset events);
/// `kWaitTimeout` on time-out; `kWaitFailed` for an empty list or a null or invalid object.
std::size_t WaitAny(std::span<Waitable* const> objects, std::uint32_t timeout_ms = kInfinite);
std::size_t WaitAny(std::initializer_list<Waitable*> objects, std::uint32_t timeout_ms = kInfinite);
/// One object: true when it was signalled (and consumed) within the time.
bool WaitOne(Waitable& object, std::uint32_t timeout_ms = kInfinite);

}  // namespace plat
