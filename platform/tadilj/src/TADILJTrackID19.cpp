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
    if (!first || !second) return std::nullopt;
    std::uint32_t low = 0;
    for (const char c : text.substr(2)) {
        if (c < '0' || c > '7') return std::nullopt;
        low = low * 8 + static_cast<std::uint32_t>(c - '0');
    }
    return *first * 16384 + *second * 512 + low;
}

std::string TrackID19Rules::Encode(std::uint32_t value)
{
    std::string text(kTrackTextLength, '0');
    text[0] = kSymbols[(value >> 14) & 31];
    text[1] = kSymbols[(value >> 9) & 31];
    for (std::size_t i = kTrackTextLength; i-- > 2; value /= 8) text[i] = static_cast<char>('0' + value % 8);
    return text;
}

}  // namespace TADIL_J
