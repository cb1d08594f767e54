/*
 * Holds a version as four change-tracked numbers and compares, stores and prints them. Assignment
 * goes through Set and can mark changes, while Read stores raw values and marks nothing.
 */
#include "common/FormatVersion.h"

#include <tuple>

FormatVersion::FormatVersion(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
    : m_a(a), m_b(b), m_c(c), m_d(d)
{
}

FormatVersion::FormatVersion(const FormatVersion& other)
    : m_a(other.m_a.Get()), m_b(other.m_b.Get()), m_c(other.m_c.Get()), m_d(other.m_d.Get())
{
}

FormatVersion& FormatVersion::operator=(const FormatVersion& other)
{
    m_a.Set(other.m_a);
    m_b.Set(other.m_b);
    m_c.Set(other.m_c);
    m_d.Set(other.m_d);
    return *this;
}

bool FormatVersion::operator==(const FormatVersion& o) const
{
    return A() == o.A() && B() == o.B() && C() == o.C() && D() == o.D();
}

bool FormatVersion::operator<(const FormatVersion& o) const
{
    return std::make_tuple(A(), B(), C(), D()) < std::make_tuple(o.A(), o.B(), o.C(), o.D());
}

void FormatVersion::Write(ByteWriter& w) const
{
    w.u16(m_a);
    w.u16(m_b);
    w.u16(m_c);
    w.u16(m_d);
}

bool FormatVersion::Read(ByteReader& r)
{
    // All four are read before any is stored, so a short stream cannot leave a half-updated
    // version.
    const auto a = r.u16(), b = r.u16(), c = r.u16(), d = r.u16();
    if (!r.ok()) return false;
    m_a.SetRaw(a);
    m_b.SetRaw(b);
    m_c.SetRaw(c);
    m_d.SetRaw(d);
    return true;
}

Datatype<std::uint16_t>& FormatVersion::Part(int i)
{
    switch (i) {
    case 0: return m_a;
    case 1: return m_b;
    case 2: return m_c;
    // Any index other than 0, 1 or 2, negative ones included, gives the last part.
    default: return m_d;
    }
}

std::string FormatVersion::ToString() const
{
    return std::to_string(A()) + "." + std::to_string(B()) + "." + std::to_string(C()) + "." + std::to_string(D());
}

FormatVersion& DatabaseFormatVersion()
{
    // Created on the first call; every caller shares this one modifiable object.
    static FormatVersion version;
    return version;
}
