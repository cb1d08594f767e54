/*
 * Appends raw bytes, length-prefixed texts and counts to the writer's buffer. Sizes are checked
 * before anything is appended, so a rejected item leaves no partial output.
 */
#include "common/ByteWriter.h"

void ByteWriter::bytes(const void* data, std::size_t n)
{
    if (n) m_bytes.append(static_cast<const char*>(data), n);
}

bool ByteWriter::str16(std::string_view text)
{
    if (text.size() > 0xFFFF) {
        Fail("text of " + std::to_string(text.size()) + " bytes is longer than a u16 length allows");
        return false;
    }
    u16(static_cast<std::uint16_t>(text.size()));
    bytes(text);
    return true;
}

bool ByteWriter::count16(std::size_t n, const char* what)
{
    if (n > 0xFFFF) {
        Fail(std::string(what) + ": " + std::to_string(n) + " elements do not fit a u16 count");
        return false;
    }
    u16(static_cast<std::uint16_t>(n));
    return true;
}

void ByteWriter::Fail(std::string why)
{
    // An empty error text means success, so an empty reason is replaced; later reasons are
    // dropped.
    if (m_error.empty()) m_error = why.empty() ? std::string("write failed") : std::move(why);
}
