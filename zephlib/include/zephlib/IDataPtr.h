#pragma once
// Counted handle on an immutable publication buffer: bytes are copied once when it is made, and
// every further hand-over copies only the handle. The last handle frees the buffer.
#include <cstdint>
#include <string>

class IData;

class IDataPtr {
public:
    /// Byte form. With a null pointer the buffer is empty (length 0) whatever `length` says.
    IDataPtr(std::uint32_t length, const void* bytes);
    /// Text form: holds a copy of `text`.
    explicit IDataPtr(const std::string& text);
    IDataPtr(const IDataPtr& other);
    IDataPtr& operator=(const IDataPtr&) = delete;
    ~IDataPtr();

    /// The bytes and their count (byte form); null and 0 for text form. Valid while any handle lives.
    const char* GetBuffer(std::uint32_t& size) const;
    /// The text (text form); empty for byte form.
    std::string GetString() const;
    /// A new block the caller frees with delete[]: the bytes exactly (byte form), or the text and a
    /// terminating zero (text form); null when there is no content.
    char* GetCopy() const;

private:
    std::uint32_t AddRef(std::uint32_t n);
    std::uint32_t Release();
    IData* m_data;
};
