/*
 * Converts between a value and its octal text; five digits cannot exceed 32767, so Decode needs no
 * range check.
 */
#include "tadilj/TADILJTrackID15.h"

namespace TADIL_J {

std::optional<std::uint32_t> TrackID15Rules::Decode(std::string_view text)
{
    if (text.size() != kTrackTextLength) return std::nullopt;
    return detail::OctalValue(text);
}

std::string TrackID15Rules::Encode(std::uint32_t value)
{
    std::string text(kTrackTextLength, '0');
    detail::PutOctal(value, text.begin(), text.end());
    return text;
}

}  // namespace TADIL_J
