#pragma once
// Reference counter held as a data member by a shared class T. T forwards its AddRef and Release here;
// the last Release deletes the owner (and with it this counter). The count is atomic: one object may be
// held from several threads (the process-wide mission parameter defaults are the parent of every hosted
// game's sets, made and dropped on each game's own thread).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "database/ISmartObject.h"

template <class T>
class SmartObject : public virtual ISmartObject {
public:
    /// Starts at 1: the creator's reference.
    explicit SmartObject(T* owner) : m_count(1), m_owner(owner) {}
    virtual ~SmartObject() { m_owner = nullptr; }

    SmartObject(const SmartObject&) = delete;
    SmartObject& operator=(const SmartObject&) = delete;

    std::uint32_t AddRef() override
    {
        const std::uint32_t before = m_count.fetch_add(1, std::memory_order_relaxed);
        if (before == std::numeric_limits<std::uint32_t>::max()) {
            // A wrapped count would free a live object; nothing sane can follow.
            std::fputs("SmartObject: reference count overflow\n", stderr);
            std::abort();
        }
        return before + 1;
    }

    std::uint32_t Release() override
    {
        const std::uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0 && m_owner) {
            T* doomed = m_owner;
            delete doomed;  // destroys this counter too; touch no member afterwards
            return 0;
        }
        return left;
    }

    std::uint32_t GetCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> m_count;
    T* m_owner;  // the object holding this counter; borrowed
};
