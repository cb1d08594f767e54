/*
 * Compares GUIDs and converts them to and from the braced text form. Output uses upper-case
 * digits, while input may use either case, so the two directions agree on the value but not always
 * on the spelling. Parsing is strict: the length, braces, hyphens and every digit must fit, or
 * there is no result.
 */
#include "platform/Guid.h"

#include <cstdio>
#include <cstring>

namespace plat {

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string GuidToString(const GUID& id)
{
    // The text takes 38 characters plus the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.Data1),
                  unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return buf;
}

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Reads `digits` hex digits at `p`; false on any other character.
bool ReadHex(const char* p, int digits, std::uint64_t& out)
{
    out = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = HexValue(p[i]);
        if (v < 0) return false;
        out = out << 4 | std::uint64_t(v);
    }
    return true;
}
}  // namespace

std::optional<GUID> GuidFromString(const std::string& text)
{
    // 38 is 32 digits, 4 hyphens and 2 braces. The fixed length must be checked first, as the
    // offsets below rely on it.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    const char* s = text.c_str() + 1;
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
    GUID id{};
    std::uint64_t v = 0;
    if (!ReadHex(s, 8, v)) return std::nullopt;
    id.Data1 = std::uint32_t(v);
    if (!ReadHex(s + 9, 4, v)) return std::nullopt;
    id.Data2 = std::uint16_t(v);
    if (!ReadHex(s + 14, 4, v)) return std::nullopt;
    id.Data3 = std::uint16_t(v);
    if (!ReadHex(s + 19, 2, v)) return std::nullopt;
    id.Data4[0] = std::uint8_t(v);
    if (!ReadHex(s + 21, 2, v)) return std::nullopt;
    id.Data4[1] = std::uint8_t(v);
    for (int i = 0; i < 6; ++i) {
        // The last six bytes start at offset 24, after the fourth hyphen; i = 5 reads offsets 34
        // and 35, just before the closing brace.
        if (!ReadHex(s + 24 + 2 * i, 2, v)) return std::nullopt;
        id.Data4[2 + i] = std::uint8_t(v);
    }
    return id;
}

}  // namespace plat
