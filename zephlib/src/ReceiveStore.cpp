#include "ReceiveStore.h"

ReceiveStore::ReceiveStore() { CreateQueue("default"); }

bool ReceiveStore::Put(std::uint32_t length, std::unique_ptr<char[]>& block, const std::string& group)
{
    ThreadSafe guard(m_lock);
    auto it = m_queues.find(group);
    if (it == m_queues.end()) return false;
    ThreadSafe q(it->second->lock);
    it->second->entries.push_back(Entry{length, std::move(block)});
    return true;
}

char* ReceiveStore::Pop(const std::string& group, std::uint32_t& length)
{
    length = 0;
    ThreadSafe guard(m_lock);
    auto it = m_queues.find(group);
    if (it == m_queues.end()) return nullptr;
    ThreadSafe q(it->second->lock);
    auto& entries = it->second->entries;
    if (entries.empty()) return nullptr;
    length = entries.front().length;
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
    m_queues.erase(group);
}

bool ReceiveStore::HasQueue(const std::string& group)
{
    ThreadSafe guard(m_lock);
    return m_queues.count(group) != 0;
}
