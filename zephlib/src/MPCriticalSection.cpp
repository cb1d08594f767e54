#include "zephlib/MPCriticalSection.h"

MPCriticalSection::MPCriticalSection() = default;
MPCriticalSection::~MPCriticalSection() = default;

void MPCriticalSection::Enter() { m_section.lock(); }
void MPCriticalSection::Leave() { m_section.unlock(); }

ThreadSafe::ThreadSafe(MPCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
ThreadSafe::~ThreadSafe() { m_lock.Leave(); }
