#pragma once
// The one little-endian byte writer of the system. Every file, frame and change record goes through it
// field by field. A write that cannot be represented (a text longer than a u16 length, a count above
// 65535) fails the writer; it stays failed and keeps the first reason.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

class ByteWriter {
public:
    ByteWriter() = default;

    void u8(std::uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
    void u16(std::uint16_t v) { Put(v); }
    void i16(std::int16_t v) { Put(v); }
    void u32(std::uint32_t v) { Put(v); }
    void i32(std::int32_t v) { Put(v); }
    void u64(std::uint64_t v) { Put(v); }
    void f32(float v) { Put(v); }
    void f64(double v) { Put(v); }
    void bytes(const void* data, std::size_t n);
    void bytes(std::string_view data) { bytes(data.data(), data.size()); }

    /// u16 length then the bytes; a text longer than 65535 bytes fails the writer and writes nothing.
    bool str16(std::string_view text);
    /// A u16 element count; above 65535 the writer fails (the count would not read back).
    bool count16(std::size_t n, const char* what);

    /// Any arithmetic value as its sizeof bytes, little-endian.
    template <class T>
    void Put(T v)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (sizeof(T) == 1) {
            u8(static_cast<std::uint8_t>(v));
        } else {
            using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                      std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
            U u;
            if constexpr (std::is_floating_point_v<T>) u = std::bit_cast<U>(v);
            else u = static_cast<U>(v);
            char b[sizeof(T)];
            for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
            m_bytes.append(b, sizeof(T));
        }
    }

    void Fail(std::string why);
    bool ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    const std::string& Data() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    void Clear() { m_bytes.clear(); m_error.clear(); }

private:
    std::string m_bytes;
    std::string m_error;
};
