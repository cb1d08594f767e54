#pragma once
// Received data blocks queued per group. The "default" queue always exists; a group's queue exists
// while the group does.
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

    /// Appends the block when `group` has a queue (the store then owns it); otherwise leaves it with the caller.
    bool Put(std::uint32_t length, std::unique_ptr<char[]>& block, const std::string& group);
    /// The first block of the group's queue, owned by the caller; null and 0 when there is none.
    char* Pop(const std::string& group, std::uint32_t& length);
    void CreateQueue(const std::string& group);
    void RemoveQueue(const std::string& group);
    bool HasQueue(const std::string& group);

private:
    struct Entry {
        std::uint32_t length;
        std::unique_ptr<char[]> block;
    };
    struct Queue {
        MPCriticalSection lock;
        std::deque<Entry> entries;
    };
    MPCriticalSection m_lock;
    std::map<std::string, std::unique_ptr<Queue>> m_queues;
};
