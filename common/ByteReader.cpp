/*
 * Keeps the reader inside its bytes: each read passes through Need, which records a failure
 * instead of moving past the end. A non-empty error text is the failed state itself.
 */
#include "common/ByteReader.h"

bool ByteReader::Need(std::size_t n)
{
    if (!ok()) return false;
    // The position never passes the end, so this subtraction cannot wrap, whereas m_pos + n could.
    if (m_data.size() - m_pos < n) {
        Fail("stream truncated at byte " + std::to_string(m_pos) + ": " + std::to_string(n) + " more needed, " +
             std::to_string(m_data.size() - m_pos) + " left");
        return false;
    }
    return true;
}

std::string_view ByteReader::bytes(std::size_t n)
{
    if (!Need(n)) return {};
    auto out = m_data.substr(m_pos, n);
    m_pos += n;
    return out;
}

std::string ByteReader::str16(std::size_t maxLen)
{
    const std::uint16_t n = u16();
    if (!ok()) return {};
    if (n > maxLen) {
        Fail("text length " + std::to_string(n) + " above the limit of " + std::to_string(maxLen));
        return {};
    }
    return std::string(bytes(n));
}

bool ByteReader::CheckCount(std::size_t count, std::size_t minBytesEach, const char* what)
{
    if (!ok()) return false;
    // Dividing avoids an overflowing product: with 10 bytes left and 4 each, 2 records fit and a
    // count of 3 fails.
    if (minBytesEach && count > Left() / minBytesEach) {
        Fail(std::string(what) + ": count " + std::to_string(count) + " exceeds what the stream holds (" +
             std::to_string(Left()) + " bytes left)");
        return false;
    }
    return true;
}

void ByteReader::Fail(std::string why)
{
    if (m_error.empty()) m_error = why.empty() ? std::string("read failed") : std::move(why);
}
