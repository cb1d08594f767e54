#pragma once
// Received data blocks queued per group, each with the name of the connection it came from. The
// "default" queue always exists; a group's queue exists while the group does. What one connection has
// queued and nobody has taken yet is bounded, so a flooding peer cannot take the process's memory.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "zephlib/MPCriticalSection.h"

class ReceiveStore {
public:
    ReceiveStore();
    ReceiveStore(const ReceiveStore&) = delete;
    ReceiveStore& operator=(const ReceiveStore&) = delete;

    /// Most bytes and blocks one connection may have waiting; past either its connection ends.
    static std::uint64_t s_maxQueuedBytes;
    static std::uint32_t s_maxQueuedBlocks;

    enum class PutResult : std::uint8_t { Queued, NoQueue, OverLimit };
    /// Appends the block when `group` has a queue and connection `from` stays within its bound (the store
    /// then owns it); otherwise leaves it with the caller.
    PutResult Put(std::uint32_t length, std::unique_ptr<char[]>& block, const std::string& group,
                  const std::string& sender = {}, std::uint64_t from = 0);
    /// The first block of the group's queue, owned by the caller; null and 0 when there is none.
    char* Pop(const std::string& group, std::uint32_t& length, std::string* sender = nullptr);
    void CreateQueue(const std::string& group);
    void RemoveQueue(const std::string& group);
    bool HasQueue(const std::string& group);
    std::size_t QueueCount();

private:
    struct Entry {
        std::uint32_t length;
        std::unique_ptr<char[]> block;
        std::string sender;
        std::uint64_t from;  // connection serial, 0 = not counted
    };
    struct Usage {
        std::uint64_t bytes = 0;
        std::uint32_t blocks = 0;
    };
    void Uncount(const Entry& e);
    struct Queue {
        MPCriticalSection lock;
        std::deque<Entry> entries;
    };
    MPCriticalSection m_lock;
    std::map<std::string, std::unique_ptr<Queue>> m_queues;
    MPCriticalSection m_usageLock;
    std::map<std::uint64_t, Usage> m_usage;
};
