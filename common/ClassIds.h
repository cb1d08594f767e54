#pragma once
// Class-id helpers of the plug-in machinery: order, copy, the registry text form stored in the
// external-model databases, the 16-byte stream form, and a short text form for messages.
#include <concepts>
#include <cstdint>
#include <istream>
#include <ostream>

#include "platform/Guid.h"

/// True when `a` orders before `b`: Data1, Data2, Data3 as unsigned numbers, then Data4 byte by byte.
bool CompareGuid(const plat::GUID& a, const plat::GUID& b);

/// Copies the 16 bytes of `source` into `target`.
void CopyGuid(plat::GUID& target, const plat::GUID& source);

/// Reads the registry form "{73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}" (opening brace optional, any case;
/// leading characters before the first hex digit are skipped). Malformed text (a group of the wrong
/// length or with other characters, a missing dash or closing brace) returns false and leaves `id` alone.
bool ParseGuid(const char* text, plat::GUID& id);

/// Reads the 16-byte stream form (four little-endian u32 over the id's memory). False on a short read,
/// leaving `id` alone.
bool ReadGuid(std::istream& in, plat::GUID& id);

/// The same from the core's byte reader (anything with u32() and ok()).
template <class Reader>
    requires requires(Reader r) {
        { r.u32() } -> std::convertible_to<std::uint32_t>;
        { r.ok() } -> std::convertible_to<bool>;
    }
bool ReadGuid(Reader& r, plat::GUID& id)
{
    const std::uint32_t v[4] = {r.u32(), r.u32(), r.u32(), r.u32()};
    if (!r.ok()) return false;
    id.Data1 = v[0];
    id.Data2 = static_cast<std::uint16_t>(v[1]);
    id.Data3 = static_cast<std::uint16_t>(v[1] >> 16);
    for (int i = 0; i < 4; ++i) {
        id.Data4[i] = static_cast<std::uint8_t>(v[2] >> (8 * i));
        id.Data4[4 + i] = static_cast<std::uint8_t>(v[3] >> (8 * i));
    }
    return true;
}

/// Lower-case hex without leading zeros: Data1-Data2-Data3-Data4[0]-Data4[1..7]. For messages only.
void WriteGuid(std::ostream& out, const plat::GUID& id);

/// Orders class ids in maps by CompareGuid.
struct GuidLess {
    bool operator()(const plat::GUID& a, const plat::GUID& b) const { return CompareGuid(a, b); }
};
