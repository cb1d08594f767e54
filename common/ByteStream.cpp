/*
 * Writes and reads little-endian fields over a byte vector and a byte span. The writer appends
 * each value low byte first, and the reader rebuilds it with the same shifts, so the result does
 * not depend on the machine's byte order. Each read first passes through need(), whose failure
 * flag is sticky.
 */
#include "common/ByteStream.h"

#include <bit>
#include <cstring>

void ByteWriter::u16(std::uint16_t v)
{
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
    // Low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::f64(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

bool ByteWriter::str16(const std::string& text)
{
    if (text.size() > 0xFFFF) return false;
    u16(static_cast<std::uint16_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return true;
}

bool ByteReader::need(std::size_t n)
{
    // Compares against what is left rather than adding n to the position, which could wrap. This
    // relies on m_pos never passing the end, a rule seek() keeps too.
    if (m_failed || m_bytes.size() - m_pos < n) {
        m_failed = true;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8()
{
    if (!need(1)) return 0;
    return m_bytes[m_pos++];
}

std::uint16_t ByteReader::u16()
{
    if (!need(2)) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::uint32_t ByteReader::u32()
{
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    // Widened before the shift: a byte of 0x80 or more moved up by 24 would not fit a signed int.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_bytes[m_pos + i]) << (8 * i);
    m_pos += 4;
    return v;
}

double ByteReader::f64()
{
    if (!need(8)) return 0.0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(m_bytes[m_pos + i]) << (8 * i);
    m_pos += 8;
    return std::bit_cast<double>(bits);
}

bool ByteReader::bytes(std::span<std::uint8_t> out)
{
    if (!need(out.size())) return false;
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), m_bytes.data() + m_pos, out.size());
    m_pos += out.size();
    return true;
}

std::string ByteReader::str16(std::size_t max_len)
{
    const std::uint16_t n = u16();
    // A failed length read gives n = 0 and passes this test; need(0) below still refuses it,
    // because the reader has failed.
    if (n > max_len) {
        m_failed = true;
        return {};
    }
    if (!need(n)) return {};
    std::string s(reinterpret_cast<const char*>(m_bytes.data() + m_pos), n);
    m_pos += n;
    return s;
}

void ByteReader::seek(std::size_t pos)
{
    // The end itself is a valid position, with nothing left to read.
    if (pos > m_bytes.size()) {
        m_failed = true;
        return;
    }
    m_pos = pos;
}
