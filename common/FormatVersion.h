#pragma once
// Four-part version (a.b.c.d, most significant first) that file headers and versioned records carry;
// readers compare against it to choose a layout.
#include <cstdint>
#include <string>

#include "common/Datatype.h"

class FormatVersion {
public:
    FormatVersion() = default;
    FormatVersion(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d);
    /// Fresh, untracked parts with the source's values.
    FormatVersion(const FormatVersion& other);
    /// Assigns the four parts with change marking.
    FormatVersion& operator=(const FormatVersion& other);

    bool operator==(const FormatVersion& o) const;
    bool operator!=(const FormatVersion& o) const { return !(*this == o); }
    bool operator<(const FormatVersion& o) const;
    bool operator>(const FormatVersion& o) const { return o < *this; }
    bool operator<=(const FormatVersion& o) const { return !(o < *this); }
    bool operator>=(const FormatVersion& o) const { return !(*this < o); }

    /// Four u16: a, b, c, d.
    void Write(ByteWriter& w) const;
    /// Reads four u16 without marking; false when the stream is short (the version is then unchanged).
    bool Read(ByteReader& r);

    std::uint16_t A() const { return m_a; }
    std::uint16_t B() const { return m_b; }
    std::uint16_t C() const { return m_c; }
    std::uint16_t D() const { return m_d; }
    Datatype<std::uint16_t>& Part(int i);
    std::string ToString() const;

private:
    Datatype<std::uint16_t> m_a, m_b, m_c, m_d;
};

/// Version of the platform-database file being read (0.0.0.0 at start-up); the database header reader
/// sets it and the record readers compare against it.
FormatVersion& DatabaseFormatVersion();
