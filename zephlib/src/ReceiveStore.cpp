/*
 * Queues received blocks per group, first in first out, and charges counted ones to the connection
 * they came from until they are taken or their queue goes. Put takes a block over and Pop hands it
 * to the caller. Both hold m_lock throughout, so a queue cannot be removed while one of them is
 * using it.
 */
#include "ReceiveStore.h"

#include <algorithm>

// A program that pumps its queues keeps far less waiting; 64 MiB holds sixteen whole chunks of the
// largest transfer.
std::uint64_t ReceiveStore::s_maxQueuedBytes = 64ull * 1024 * 1024;
// Bounds small blocks, which the byte limit hardly touches: 4096 blocks of one byte reach this
// limit with 4 KiB queued.
std::uint32_t ReceiveStore::s_maxQueuedBlocks = 4096;

ReceiveStore::ReceiveStore() { CreateQueue("default"); }

ReceiveStore::PutResult ReceiveStore::Put(std::uint32_t length, std::unique_ptr<char[]>& block,
                                          const std::string& group, const std::string& sender, std::uint64_t from)
{
    ThreadSafe guard(m_lock);
    auto it = m_queues.find(group);
    if (it == m_queues.end()) return PutResult::NoQueue;
    if (from != 0) {
        ThreadSafe u(m_usageLock);
        Usage& use = m_usage[from];
        // Usage is summed over all queues. With 4095 blocks waiting one more fits; with 4096 it is
        // refused.
        if (use.blocks + 1 > s_maxQueuedBlocks || use.bytes + length > s_maxQueuedBytes) {
            // The lookup above creates an entry for a new connection; a refused first block must
            // not leave it behind.
            if (use.blocks == 0) m_usage.erase(from);
            return PutResult::OverLimit;
        }
        ++use.blocks;
        use.bytes += length;
    }
    ThreadSafe q(it->second->lock);
    // The block is moved only here, so on either refusal the caller still owns it.
    it->second->entries.push_back(Entry{length, std::move(block), sender, from});
    return PutResult::Queued;
}

void ReceiveStore::Uncount(const Entry& e)
{
    if (e.from == 0) return;
    ThreadSafe u(m_usageLock);
    auto it = m_usage.find(e.from);
    if (it == m_usage.end()) return;
    it->second.bytes -= std::min<std::uint64_t>(it->second.bytes, e.length);
    if (it->second.blocks > 0) --it->second.blocks;
    // Keeps the map down to connections with blocks waiting.
    if (it->second.blocks == 0) m_usage.erase(it);
}

char* ReceiveStore::Pop(const std::string& group, std::uint32_t& length, std::string* sender)
{
    length = 0;
    if (sender != nullptr) sender->clear();
    ThreadSafe guard(m_lock);
    auto it = m_queues.find(group);
    if (it == m_queues.end()) return nullptr;
    ThreadSafe q(it->second->lock);
    auto& entries = it->second->entries;
    if (entries.empty()) return nullptr;
    length = entries.front().length;
    if (sender != nullptr) *sender = entries.front().sender;
    // Must come before pop_front, which destroys the entry.
    Uncount(entries.front());
    char* block = entries.front().block.release();
    entries.pop_front();
    return block;
}

void ReceiveStore::CreateQueue(const std::string& group)
{
    ThreadSafe guard(m_lock);
    auto& slot = m_queues[group];
    if (!slot) slot = std::make_unique<Queue>();
}

void ReceiveStore::RemoveQueue(const std::string& group)
{
    if (group == "default") return;  // a group of that name must not take the default queue with it
    ThreadSafe guard(m_lock);
    auto it = m_queues.find(group);
    if (it == m_queues.end()) return;
    // Without this, blocks dropped with the queue would go on counting against their connections.
    for (const Entry& e : it->second->entries) Uncount(e);
    m_queues.erase(it);
}

bool ReceiveStore::HasQueue(const std::string& group)
{
    ThreadSafe guard(m_lock);
    return m_queues.count(group) != 0;
}

std::size_t ReceiveStore::QueueCount()
{
    ThreadSafe guard(m_lock);
    return m_queues.size();
}
