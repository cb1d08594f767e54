#pragma once
// Threads as the libraries use them: started with one pointer argument, joined for their exit code,
// and known by a small unsigned id that stays the same for the thread's whole life.
#include <cstdint>
#include <memory>
#include <thread>

namespace plat {

/// Id of the calling thread: taken from a process-wide counter on first use (1, 2, 3, ...), never 0,
/// never reused. Threads started by `Thread::Start` already have theirs when their procedure runs.
std::uint32_t CurrentThreadId();

/// A thread procedure: one pointer argument, an exit code.
using ThreadProc = std::uint32_t (*)(void* arg);

/// Handle on a started thread. Move-only. Dropping a handle without `Join` lets the thread run on
/// (the thread may end itself and free whatever it owns).
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(Thread&&) noexcept;
    Thread& operator=(Thread&&) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts `proc(arg)` on a new thread. Fails (empty handle) only when the system refuses a thread.
    static Thread Start(ThreadProc proc, void* arg);

    bool Running() const { return m_thread.joinable(); }
    /// The started thread's `CurrentThreadId`, or 0 for an empty handle.
    std::uint32_t Id() const { return m_id; }
    /// Waits without a time limit for the thread to end; returns its exit code (0 for an empty handle).
    /// Must not be called by the thread itself.
    std::uint32_t Join();
    /// Lets the thread run on alone; the handle becomes empty.
    void Detach();

private:
    std::thread m_thread;
    std::uint32_t m_id = 0;
    std::shared_ptr<std::uint32_t> m_exitCode;
};

}  // namespace plat
