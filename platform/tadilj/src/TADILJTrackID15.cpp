#include "tadilj/TADILJTrackID15.h"

namespace TADIL_J {

std::optional<std::uint32_t> TrackID15Rules::Decode(std::string_view text)
{
    if (text.size() != kTrackTextLength) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '7') return std::nullopt;
        value = value * 8 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

std::string TrackID15Rules::Encode(std::uint32_t value)
{
    std::string text(kTrackTextLength, '0');
    for (std::size_t i = kTrackTextLength; i-- > 0; value /= 8) text[i] = static_cast<char>('0' + value % 8);
    return text;
}

}  // namespace TADIL_J
