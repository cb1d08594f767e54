#pragma once
// Numbered texts of the side, reference-point and threat-zone code. Each comes from the resource files
// when they hold it, else from the built-in wording below.
#include <cstdint>
#include <string>

namespace sidetext {
constexpr std::uint32_t kMissingZoneForPoints = 8061119;  ///< point list ended early
constexpr std::uint32_t kReplaceMissingZone = 8061120;
constexpr std::uint32_t kRetypeMissingZone = 8061121;
constexpr std::uint32_t kZoneName = 8061122;              ///< default zone name, the id follows
constexpr std::uint32_t kZoneDialogTitle = 8061053;
constexpr std::uint32_t kUnnamedRefPoint = 8061474;
constexpr std::uint32_t kUnknownSide = 8061521;
}  // namespace sidetext

/// The resource text of id, or the built-in wording when the resources lack it.
std::string SideText(std::uint32_t id);
