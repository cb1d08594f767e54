#pragma once
// The one little-endian byte reader of the system. It checks what is left before each field; after a
// short read or a rejected value it stays failed (later reads give zero) and keeps the first reason, so a
// caller checks ok() once after a group of fields.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::string_view bytes) : m_data(bytes) {}
    /// The reader only views its bytes: a temporary string would be gone before the first read.
    explicit ByteReader(std::string&&) = delete;

    std::uint8_t u8() { return Get<std::uint8_t>(); }
    std::int8_t i8() { return static_cast<std::int8_t>(Get<std::uint8_t>()); }
    std::uint16_t u16() { return Get<std::uint16_t>(); }
    std::int16_t i16() { return Get<std::int16_t>(); }
    std::uint32_t u32() { return Get<std::uint32_t>(); }
    std::int32_t i32() { return Get<std::int32_t>(); }
    std::uint64_t u64() { return Get<std::uint64_t>(); }
    float f32() { return Get<float>(); }
    double f64() { return Get<double>(); }
    /// n raw bytes (empty and failed when fewer are left).
    std::string_view bytes(std::size_t n);
    /// u16 length then the bytes; a length above maxLen fails the reader.
    std::string str16(std::size_t maxLen = 0xFFFF);

    /// Checks that count records of at least minBytesEach bytes can still follow; fails otherwise.
    bool CheckCount(std::size_t count, std::size_t minBytesEach, const char* what);

    template <class T>
    T Get()
    {
        static_assert(std::is_arithmetic_v<T>);
        if (!Need(sizeof(T))) return T{};
        using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                  std::conditional_t<sizeof(T) == 2, std::uint16_t,
                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(m_data[m_pos + i])) << (8 * i));
        m_pos += sizeof(T);
        if constexpr (std::is_floating_point_v<T>) return std::bit_cast<T>(u);
        else return static_cast<T>(u);
    }

    /// True when n more bytes are left; otherwise fails the reader ("truncated").
    bool Need(std::size_t n);
    void Fail(std::string why);
    bool ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::size_t Left() const { return ok() ? m_data.size() - m_pos : 0; }
    std::size_t Pos() const { return m_pos; }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
    std::string m_error;
};
