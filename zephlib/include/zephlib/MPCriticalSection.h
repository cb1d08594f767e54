#pragma once
// The one lock type of the whole system: recursive, unbounded wait, owned by its users.
#include <mutex>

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

private:
    std::recursive_mutex m_section;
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
