/*
 * Converts 19-bit numbers by splitting them into two 5-bit symbols and 9 bits of octal.
 */
#include "tadilj/TADILJTrackID19.h"

namespace TADIL_J {

namespace {

// No I and no O, so neither can be taken for a digit.
constexpr std::string_view kSymbols = "01234567ABCDEFGHJKLMNPQRSTUVWXYZ";
static_assert(kSymbols.size() == 32);

std::optional<std::uint32_t> SymbolValue(char c)
{
    const std::size_t at = kSymbols.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint32_t>(at);
}

}  // namespace

std::optional<std::uint32_t> TrackID19Rules::Decode(std::string_view text)
{
    if (text.size() != kTrackTextLength) return std::nullopt;
    const auto first = SymbolValue(text[0]);
    const auto second = SymbolValue(text[1]);
    const auto low = detail::OctalValue(text.substr(2));
    if (!first || !second || !low) return std::nullopt;
    return *first * 16384 + *second * 512 + *low;
}

// For 150000 the top bits give 9, which is B, the next five give 4, and the remaining 496 is octal
// 760, so the text is B4760. Decode adds 147456, 2048 and 496 back together.
std::string TrackID19Rules::Encode(std::uint32_t value)
{
    std::string text(kTrackTextLength, '0');
    text[0] = kSymbols[(value >> 14) & 31];
    text[1] = kSymbols[(value >> 9) & 31];
    detail::PutOctal(value, text.begin() + 2, text.end());
    return text;
}

}  // namespace TADIL_J
