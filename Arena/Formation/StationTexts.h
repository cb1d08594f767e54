#pragma once
// Numbered texts of the station code: from the resource files when they hold them, else built in.
#include <cstdint>
#include <string>

namespace stationtext {
constexpr std::uint32_t kUnknownKind = 8061525;     ///< a station kind outside the table
constexpr std::uint32_t kSprintImpossible = 8061526; ///< a sprint-and-drift station cannot be reached
}  // namespace stationtext

std::string StationText(std::uint32_t id);
