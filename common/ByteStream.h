#pragma once
// Little-endian byte stream pair: every file and message is written and read field by field
// through these. The reader checks what is left before each field and stays failed after a
// short read (later reads give zero), so a caller checks ok() once after a group of fields.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v);
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f64(double v);
    void bytes(std::span<const std::uint8_t> b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    /// u16 length, then the bytes, no terminator. False (nothing written) when longer than 65535.
    bool str16(const std::string& text);

    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t u8();
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double f64();
    /// Copies n bytes out; fails (and fills nothing) when fewer are left.
    bool bytes(std::span<std::uint8_t> out);
    /// u16 length, then that many bytes; fails when the length exceeds what is left or max_len.
    std::string str16(std::size_t max_len = 0xFFFF);

    bool ok() const { return !m_failed; }
    void fail() { m_failed = true; }
    std::size_t remaining() const { return m_failed ? 0 : m_bytes.size() - m_pos; }
    std::size_t position() const { return m_pos; }
    /// Moves to an absolute position (used to rewind headerless files); clears nothing.
    void seek(std::size_t pos);

private:
    bool need(std::size_t n);
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_failed = false;
};
