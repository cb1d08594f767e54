#pragma once
// Reference counter held as a data member by a shared class T. T forwards its AddRef and Release here;
// the last Release deletes the owner (and with it this counter).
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
        if (m_count == std::numeric_limits<std::uint32_t>::max()) {
            // A wrapped count would free a live object; nothing sane can follow.
            std::fputs("SmartObject: reference count overflow\n", stderr);
            std::abort();
        }
        return ++m_count;
    }

    std::uint32_t Release() override
    {
        const std::uint32_t left = --m_count;
        if (left == 0 && m_owner) {
            T* doomed = m_owner;
            delete doomed;  // destroys this counter too; touch no member afterwards
            return 0;
        }
        return left;
    }

    std::uint32_t GetCount() const { return m_count; }

private:
    std::uint32_t m_count;
    T* m_owner;  // the object holding this counter; borrowed
};
