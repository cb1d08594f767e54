#pragma once
// 16-byte class and interface ids, laid out as the component ABI expects.
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "class ids are 16 bytes");

using CLSID = GUID;
using IID = GUID;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

/// Registry form, upper case with braces: {73A5B9F2-31D8-43C6-8F4E-B98177CC0D39}.
std::string GuidToString(const GUID& id);
/// Strict reader of the registry form (braces required, 38 characters, hex digits only).
std::optional<GUID> GuidFromString(const std::string& text);

}  // namespace plat
