#pragma once
// Numbered texts (file 0x7B) of the station code.
#include <cstdint>

namespace stationtext {
constexpr std::uint32_t kUnknownKind = 8061525;     ///< a station kind outside the table
constexpr std::uint32_t kSprintImpossible = 8061526; ///< a sprint-and-drift station cannot be reached
}  // namespace stationtext
