#pragma once
// The one lock type of the whole system: recursive, unbounded wait, owned by its users.
#include <atomic>
#include <mutex>
#include <thread>

class MPCriticalSection {
public:
    MPCriticalSection();
    ~MPCriticalSection();
    MPCriticalSection(const MPCriticalSection&) = delete;
    MPCriticalSection& operator=(const MPCriticalSection&) = delete;

    /// Blocks until the calling thread owns the lock; an owner enters again at once.
    void Enter();
    /// Gives up one entry; only the owning thread may call it.
    void Leave();
    /// Gives up every entry the calling thread holds (none when it holds none); how many there were.
    /// For a thread that will never leave them itself (one parked for good).
    int LeaveAll();

private:
    std::recursive_mutex m_section;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // the owner's entries; touched only while the lock is held
};

/// Holds a lock for its own lifetime (also when an exception leaves the block).
class ThreadSafe {
public:
    explicit ThreadSafe(MPCriticalSection& lock);
    ~ThreadSafe();
    ThreadSafe(const ThreadSafe&) = delete;
    ThreadSafe& operator=(const ThreadSafe&) = delete;

private:
    MPCriticalSection& m_lock;
};
