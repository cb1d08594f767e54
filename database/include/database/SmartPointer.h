#pragma once
// Holder of one reference to a counted object. Exactly one pointer wide: it crosses the library
// boundary by value.
#include "database/ISmartObject.h"

template <class T>
class SmartPointer {
public:
    SmartPointer() = default;
    SmartPointer(const SmartPointer& other) : m_ptr(other.m_ptr)
    {
        if (m_ptr) Counter(m_ptr)->AddRef();
    }
    ~SmartPointer() { Release(); }

    SmartPointer& operator=(const SmartPointer& other)
    {
        Assign(other.m_ptr);
        return *this;
    }

    /// Takes a reference on `p` before dropping the old one, so re-assigning the held object is safe.
    /// A throwing AddRef or Release leaves the holder as it was.
    void Assign(T* p)
    {
        try {
            if (p) Counter(p)->AddRef();
            Release();
            m_ptr = p;
        } catch (...) {
        }
    }

    /// Drops the held reference, if any; the holder is empty afterwards.
    void Release()
    {
        if (m_ptr) {
            T* held = m_ptr;
            Counter(held)->Release();
            m_ptr = nullptr;
        }
    }

    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }

private:
    static ISmartObject* Counter(T* p) { return static_cast<ISmartObject*>(p); }
    T* m_ptr = nullptr;
};

/// Hands a newly constructed object (count 1, the creator's reference) to `result`, which then owns
/// the only reference.
template <class T, class Impl>
void AdoptNew(SmartPointer<T>& result, Impl* created)
{
    SmartPointer<T> temp;
    temp.Assign(created);
    result = temp;
    temp.Release();
    if (result.Get() == created) static_cast<ISmartObject*>(created)->Release();
}
