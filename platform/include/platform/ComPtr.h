#pragma once
// Holder of one reference to a counted interface.
#include <utility>

namespace plat {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    /// Takes over a reference the caller already owns.
    static ComPtr Attach(T* p)
    {
        ComPtr c;
        c.m_ptr = p;
        return c;
    }
    ComPtr(const ComPtr& o) : m_ptr(o.m_ptr)
    {
        if (m_ptr) m_ptr->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : m_ptr(std::exchange(o.m_ptr, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr o) noexcept
    {
        std::swap(m_ptr, o.m_ptr);
        return *this;
    }

    void Reset()
    {
        if (T* p = std::exchange(m_ptr, nullptr)) p->Release();
    }
    T* Get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    explicit operator bool() const { return m_ptr != nullptr; }
    /// For out-parameters: releases what is held and hands out the slot.
    T** Put()
    {
        Reset();
        return &m_ptr;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

private:
    T* m_ptr = nullptr;
};

}  // namespace plat
