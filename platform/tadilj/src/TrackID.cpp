/*
 * Builds the range message and does the octal work for both kinds of track number.
 */
#include "tadilj/TrackID.h"

namespace TADIL_J::detail {

std::string OutOfRange(const char* kind, std::uint32_t value, std::uint32_t max)
{
    return std::string("TADIL J ") + kind + " track number " + std::to_string(value) + " above the largest, " +
           std::to_string(max);
}

// An empty text gives 0, so callers check the length first.
std::optional<std::uint32_t> OctalValue(std::string_view digits)
{
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 8 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// Fills from the right and drops what does not fit: 1000 is octal 1750, and three places receive
// 750.
void PutOctal(std::uint32_t value, std::string::iterator first, std::string::iterator last)
{
    for (auto it = last; it != first; value /= 8) *--it = static_cast<char>('0' + value % 8);
}

}  // namespace TADIL_J::detail
