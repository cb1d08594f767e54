#pragma once
// Numbered texts (file 0x7B) of the side, reference-point and threat-zone code.
#include <cstdint>

namespace sidetext {
constexpr std::uint32_t kReplaceMissingZone = 8061120;
constexpr std::uint32_t kRetypeMissingZone = 8061121;
constexpr std::uint32_t kZoneName = 8061122;              ///< default zone name, the id follows
constexpr std::uint32_t kZoneDialogTitle = 8061053;
constexpr std::uint32_t kUnnamedRefPoint = 8061474;
constexpr std::uint32_t kUnknownSide = 8061521;
}  // namespace sidetext
