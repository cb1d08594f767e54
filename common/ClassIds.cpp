/*
 * Orders class ids and converts them between memory, registry text and a 16-byte stream. Parsing
 * goes group by group through Group and HexDigit, and both readers fill temporaries first, so the
 * caller's id changes only on success.
 */
#include "common/ClassIds.h"

#include <cstring>

bool CompareGuid(const plat::GUID& a, const plat::GUID& b)
{
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    // Equal ids order neither way, which is what lets a map using this comparison treat them as
    // one key.
    return false;
}

void CopyGuid(plat::GUID& target, const plat::GUID& source) { std::memcpy(&target, &source, sizeof target); }

namespace {

int HexDigit(char c)
{
    // The terminating zero also gives -1, so Group stops at the end of a short text and does not
    // read beyond it.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly `digits` hex digits followed by `end`; advances `p` past `end`.
bool Group(const char*& p, int digits, char end, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(p[i]);
        if (d < 0) return false;
        value = value << 4 | std::uint64_t(d);
    }
    if (p[digits] != end) return false;
    p += digits + 1;
    return true;
}

}  // namespace

bool ParseGuid(const char* text, plat::GUID& id)
{
    if (!text) return false;
    const char* p = text;
    while (*p && HexDigit(*p) < 0) ++p;
    std::uint64_t g1, g2, g3, g4, g5;
    // Groups are bounded by their registry-form lengths, so no group can run past its field.
    if (!Group(p, 8, '-', g1) || !Group(p, 4, '-', g2) || !Group(p, 4, '-', g3) || !Group(p, 4, '-', g4) ||
        !Group(p, 12, '}', g5))
        return false;
    plat::GUID out{};
    out.Data1 = std::uint32_t(g1);
    out.Data2 = std::uint16_t(g2);
    out.Data3 = std::uint16_t(g3);
    // The fourth group holds the first two bytes of Data4, high byte first: 8F4E gives 8F, then
    // 4E.
    out.Data4[0] = std::uint8_t(g4 >> 8);
    out.Data4[1] = std::uint8_t(g4);
    // The last group is 48 bits wide, so shifts of 40 down to 0 take its six bytes in written
    // order: B98177CC0D39 starts with B9.
    for (int i = 0; i < 6; ++i) out.Data4[2 + i] = std::uint8_t(g5 >> (40 - 8 * i));
    id = out;
    return true;
}

bool ReadGuid(std::istream& in, plat::GUID& id)
{
    unsigned char b[16];
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
    id.Data1 = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    id.Data2 = std::uint16_t(b[4] | b[5] << 8);
    id.Data3 = std::uint16_t(b[6] | b[7] << 8);
    std::memcpy(id.Data4, b + 8, 8);
    return true;
}

void WriteGuid(std::ostream& out, const plat::GUID& id)
{
    // The bytes are cast to unsigned so they print as numbers, not characters. No zeros are padded
    // in, so a byte 0A prints as "a" and ParseGuid cannot be relied on to read this text back.
    out << std::hex << id.Data1 << "-" << id.Data2 << "-" << id.Data3 << "-" << unsigned(id.Data4[0]) << "-";
    for (int i = 1; i < 8; ++i) out << unsigned(id.Data4[i]);
    out << std::dec;
}
