/*
 * Wraps a mutex that its owner may lock repeatedly, counting the depth and recording the owning
 * thread, with ThreadSafe as its scope guard.
 */
#include "zephlib/MPCriticalSection.h"

MPCriticalSection::MPCriticalSection() = default;
MPCriticalSection::~MPCriticalSection() = default;

void MPCriticalSection::Enter()
{
    m_section.lock();
    if (m_depth++ == 0) m_owner.store(std::this_thread::get_id());
}

void MPCriticalSection::Leave()
{
    // Cleared before the unlock, while no other thread can be setting it.
    if (--m_depth == 0) m_owner.store(std::thread::id());
    m_section.unlock();
}

int MPCriticalSection::LeaveAll()
{
    if (m_owner.load() != std::this_thread::get_id()) return 0;
    int left = 0;
    while (m_depth > 0) {
        Leave();
        ++left;
    }
    return left;
}

ThreadSafe::ThreadSafe(MPCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
ThreadSafe::~ThreadSafe() { m_lock.Leave(); }
