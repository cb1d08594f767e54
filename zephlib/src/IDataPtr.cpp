/*
 * Implements a shared buffer with a reference count, in a byte form and a text form that do not
 * convert into each other: GetBuffer gives null for text, and GetString gives an empty string for
 * bytes. A new IData starts with a count of one, held by the IDataPtr that made it; copies raise
 * it, and the Release that reaches zero deletes the buffer.
 */
#include "zephlib/IDataPtr.h"

#include <cstring>

#include "IData.h"

IData::IData(std::uint32_t length, const void* bytes)
{
    // A null source with a length would claim bytes nobody can read; keep the buffer empty instead.
    if (bytes == nullptr || length == 0) return;
    m_bytes = std::make_unique<char[]>(length);
    std::memcpy(m_bytes.get(), bytes, length);
    m_length = length;
}

IData::IData(std::string text) : m_text(std::move(text)) {}

const char* IData::GetBuffer(std::uint32_t& length) const
{
    length = m_length;
    return m_bytes.get();
}

std::string IData::GetString() const { return m_text; }

IDataPtr::IDataPtr(std::uint32_t length, const void* bytes) : m_data(new IData(length, bytes)) {}

IDataPtr::IDataPtr(const std::string& text) : m_data(new IData(text)) {}

IDataPtr::IDataPtr(const IDataPtr& other) : m_data(other.m_data)
{
    ThreadSafe guard(m_data->m_lock);
    AddRef(1);
}

IDataPtr::~IDataPtr() { Release(); }

std::uint32_t IDataPtr::AddRef(std::uint32_t n)
{
    ThreadSafe guard(m_data->m_lock);
    m_data->m_count += n;
    return m_data->m_count;
}

std::uint32_t IDataPtr::Release()
{
    std::uint32_t left;
    {
        // The guard must end before the delete below, since the lock is part of the buffer.
        ThreadSafe guard(m_data->m_lock);
        left = --m_data->m_count;
    }
    // Only the thread that took the count to zero gets here; nobody else holds the buffer.
    if (left == 0) delete m_data;
    return left;
}

const char* IDataPtr::GetBuffer(std::uint32_t& size) const { return m_data->GetBuffer(size); }

std::string IDataPtr::GetString() const { return m_data->GetString(); }

// The caller owns the array and frees it with delete[]. Bytes come without a terminator while text
// gets one, so "abc" takes 4 chars; empty data gives null.
char* IDataPtr::GetCopy() const
{
    std::uint32_t length = 0;
    const char* bytes = m_data->GetBuffer(length);
    if (bytes != nullptr) {
        char* copy = new char[length];
        std::memcpy(copy, bytes, length);
        return copy;
    }
    const std::string text = m_data->GetString();
    if (text.empty()) return nullptr;
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}
