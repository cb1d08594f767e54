/*
 * Keeps two tables under one recursive lock: named connections, held by shared pointers that keep
 * them alive, and live ones, held weakly. Broadcasts and flushes copy shared pointers under the
 * lock and do their slow work after leaving it, so other threads can still register or leave
 * meanwhile. Closing relies on connections being untracked by other threads while it polls.
 */
#include "ConnectionRegistry.h"

#include <chrono>
#include <exception>
#include <thread>

#include "NetworkConnection.h"
#include "zephlib/NetworkFrame.h"
#include "zephlib/TCPexception.h"

bool ConnectionRegistry::Add(const std::string& name, const Ptr& who)
{
    ThreadSafe guard(m_lock);
    return m_named.emplace(name, who).second;
}

bool ConnectionRegistry::Remove(const std::string& name, const NetworkConnection* who)
{
    ThreadSafe guard(m_lock);
    auto it = m_named.find(name);
    // The name may have been taken over through Claim since, so a late removal must not drop the
    // new holder.
    if (it == m_named.end() || it->second.get() != who) return false;
    m_named.erase(it);
    return true;
}

ConnectionRegistry::Ptr ConnectionRegistry::Find(const std::string& name)
{
    ThreadSafe guard(m_lock);
    auto it = m_named.find(name);
    return it == m_named.end() ? nullptr : it->second;
}

std::string ConnectionRegistry::MakeUnique(const std::string& name)
{
    ThreadSafe guard(m_lock);
    if (m_named.count(name) == 0) return name;
    for (unsigned long n = 1;; ++n) {
        std::string candidate = name + std::to_string(n);
        if (m_named.count(candidate) == 0) return candidate;
    }
}

std::string ConnectionRegistry::Claim(const std::string& requested, const Ptr& who, const std::string& oldName, bool unique)
{
    ThreadSafe guard(m_lock);
    // The old entry goes first, so a connection asking for its present name gets it back
    // unnumbered. With "A" and "A1" held by others, a unique request for "A" yields "A2". Remove
    // and MakeUnique enter the lock again, which works because it is recursive.
    if (!oldName.empty()) Remove(oldName, who.get());
    const std::string name = unique ? MakeUnique(requested) : requested;
    m_named[name] = who;
    return name;
}

bool ConnectionRegistry::ClaimFree(const std::string& name, const Ptr& who)
{
    ThreadSafe guard(m_lock);
    return m_named.emplace(name, who).second;
}

void ConnectionRegistry::SendToEach(const std::vector<Ptr>& targets, NetworkFrame* frame)
{
    std::exception_ptr first;
    std::size_t ignored = 0;
    frame->Encode(ignored);  // once, before any write
    for (const Ptr& c : targets) {
        // One reference per target; the caller's own keeps the frame valid until the loop ends.
        frame->Retain();
        try {
            c->Send(frame);
        } catch (const TCPexception&) {
            if (!first) first = std::current_exception();
        }
    }
    frame->Release();
    if (first) std::rethrow_exception(first);
}

void ConnectionRegistry::SendToAll(NetworkFrame* frame)
{
    std::vector<Ptr> targets;
    {
        ThreadSafe guard(m_lock);
        targets.reserve(m_named.size());
        for (const auto& [name, c] : m_named) targets.push_back(c);
    }
    SendToEach(targets, frame);
}

std::size_t ConnectionRegistry::NamedCount()
{
    ThreadSafe guard(m_lock);
    return m_named.size();
}

void ConnectionRegistry::Track(const Ptr& who)
{
    ThreadSafe guard(m_lock);
    // Weak, so tracking alone doesn't prolong a connection's life.
    m_live[who.get()] = who;
}

void ConnectionRegistry::Untrack(const NetworkConnection* who)
{
    ThreadSafe guard(m_lock);
    m_live.erase(who);
}

std::size_t ConnectionRegistry::LiveCount()
{
    ThreadSafe guard(m_lock);
    return m_live.size();
}

void ConnectionRegistry::FlushAll(int timeout_ms)
{
    std::vector<Ptr> live;
    {
        ThreadSafe guard(m_lock);
        for (auto& [key, weak] : m_live)
            if (Ptr c = weak.lock()) live.push_back(std::move(c));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (const Ptr& c : live) {
        // All connections share one deadline: with 100 ms, if the first takes 70, the second gets
        // 30. A failed flush or spent time skips the rest.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !c->Flush(static_cast<int>(left.count()))) break;
    }
}

bool ConnectionRegistry::CloseAllAndWait(int timeout_ms)
{
    {
        ThreadSafe guard(m_lock);
        for (auto& [key, weak] : m_live)
            if (Ptr c = weak.lock()) c->End();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Expired weak entries still count until Untrack erases them. The lock is free between polls
    // so that Untrack can get in.
    while (LiveCount() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
