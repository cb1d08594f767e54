#pragma once
// The buffer behind IDataPtr: content fixed when made, count changed only under its lock.
#include <cstdint>
#include <memory>
#include <string>

#include "zephlib/MPCriticalSection.h"

class IData final {
public:
    /// Byte form: copies `length` bytes when both are given; a null pointer leaves an empty buffer.
    IData(std::uint32_t length, const void* bytes);
    /// Text form.
    explicit IData(std::string text);
    IData(const IData&) = delete;
    IData& operator=(const IData&) = delete;

    virtual const char* GetBuffer(std::uint32_t& length) const;
    virtual std::string GetString() const;

private:
    friend class IDataPtr;
    MPCriticalSection m_lock;            // guards m_count only
    std::uint32_t m_count = 1;
    std::unique_ptr<char[]> m_bytes;     // null in text form and for empty byte buffers
    std::uint32_t m_length = 0;
    std::string m_text;
};
