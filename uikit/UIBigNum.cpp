#include "uikit/UIBigNum.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr std::int32_t kWordBase = 100000000;

bool StartsWithAt(std::string_view text, std::size_t at, const std::string& s)
{
    // An empty separator must not match: substr(at, 0) equals "" everywhere, so position 0 would
    // count as the decimal point.
    return !s.empty() && text.substr(at, s.size()) == s;
}
}  // namespace

int UI_BIGNUM::Import(std::string_view text)
{
    const UI_LOCALE_SETTINGS& loc = Locale();
    // Cleared first, so that the early return for too many digits leaves a valid zero.
    sign = 0;
    num.fill(0);
    bool negative = (!text.empty() && text.front() == '(') ||
                    (!loc.negativeSign.empty() && text.find(loc.negativeSign) != std::string_view::npos);
    // Integer digits end at the first decimal separator of either kind.
    std::size_t separator = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (StartsWithAt(text, i, loc.monDecimalSeparator) || StartsWithAt(text, i, loc.decimalSeparator)) {
            separator = i;
            break;
        }
    std::string integerDigits, decimalDigits;
    // Non-digits are skipped: with '.' as both decimal separators, "1,234.56" ends as num[3] =
    // 1234 and num[4] = 56000000.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) continue;
        (i < separator ? integerDigits : decimalDigits) += text[i];
    }
    if (static_cast<int>(integerDigits.size()) > kMaxIntegerDigits) return 1;
    // Integer digits from the units upwards into words 3, 2, 1, 0.
    std::int32_t scale = 1;
    int word = 3;
    for (auto it = integerDigits.rbegin(); it != integerDigits.rend(); ++it) {
        num[word] += (*it - '0') * scale;
        scale *= 10;
        if (scale == kWordBase) {
            scale = 1;
            --word;
        }
    }
    scale = kWordBase / 10;
    for (std::size_t i = 0; i < decimalDigits.size() && i < 8; ++i, scale /= 10) num[4] += (decimalDigits[i] - '0') * scale;
    // Tested after the decimals are cut to eight places, so "-0.000000001" becomes plain zero and
    // compares equal to it.
    const bool zero = std::all_of(num.begin(), num.end(), [](std::int32_t w) { return w == 0; });
    sign = negative && !zero ? 1 : 0;
    return 0;
}

void UI_BIGNUM::Export(std::string& text, std::uint32_t flags) const
{
    const UI_LOCALE_SETTINGS& loc = Locale();
    const bool currency = (flags & BigNumCurrency) != 0;
    const int highByte = static_cast<int>((flags >> 8) & 0xFF);
    // A high byte of 3 asks for 2 decimals and 1 asks for none; 0 leaves the choice to the
    // defaults.
    const int decimals = highByte ? highByte - 1 : (currency ? loc.fractionDigits : 8);

    // Decimal part: the 8 stored places, zeros beyond them, cut (not rounded) to the places asked for.
    std::string decimalPart;
    if (decimals > 0) {
        // Adding kWordBase keeps leading zeros: 5000000 becomes "105000000", and without its first
        // character "05000000".
        std::string places = std::to_string(kWordBase + num[4]).substr(1);
        places.resize(static_cast<std::size_t>(std::max(decimals, 8)), '0');
        places.resize(static_cast<std::size_t>(decimals));
        decimalPart = (currency ? loc.monDecimalSeparator : loc.decimalSeparator) + places;
    }

    // Integer digits, most significant first, without leading zeros.
    std::string digits;
    for (int w = 0; w < 4; ++w) digits += std::to_string(kWordBase + num[w]).substr(1);
    // For zero the search gives npos, and the minimum then leaves one '0' standing.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (flags & BigNumGroup) {
        const std::string& groups = currency ? loc.monGrouping : loc.grouping;
        const std::string& separator = currency ? loc.monThousandsSeparator : loc.thousandsSeparator;
        std::string grouped;
        std::size_t groupIndex = 0;
        int size = groups.empty() ? 0 : groups[0];
        int inGroup = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            // Works from the units upwards, and the last group size repeats: sizes 3 then 2 turn
            // 1234567 into 12,34,567. A size of 0 means no grouping.
            if (size > 0 && inGroup == size) {
                grouped.insert(0, separator);
                inGroup = 0;
                if (groupIndex + 1 < groups.size() && groups[groupIndex + 1] != 0) size = groups[++groupIndex];
            }
            grouped.insert(grouped.begin(), *it);
            ++inGroup;
        }
        digits = grouped;
    }

    const bool negative = sign != 0;
    const std::string& signText = negative ? loc.negativeSign : loc.positiveSign;
    int position = negative ? loc.negSignPosition : loc.posSignPosition;
    if (negative && (flags & BigNumParentheses)) position = 0;
    const bool before = (negative ? loc.negCurrencyPrecedes : loc.posCurrencyPrecedes) != 0;
    const bool space = (negative ? loc.negSpaceSeparation : loc.posSpaceSeparation) != 0;

    text.clear();
    if (position == 0) text += "(";
    if (position == 1) text += signText;
    if (currency && before) text += loc.currencySymbol + (space ? " " : "");
    if (position == 3) text += signText;
    text += digits + decimalPart;
    if (position == 4) text += signText;
    if (currency && !before) text += " " + loc.currencySymbol;
    if (flags & BigNumPercent) text += "%";
    if (position == 2) text += signText;
    if (position == 0) text += ")";
}

double UI_BIGNUM::ToDouble() const
{
    double value = 0;
    for (int w = 0; w < 4; ++w) value = value * kWordBase + num[w];
    value += num[4] / static_cast<double>(kWordBase);
    return sign ? -value : value;
}

std::strong_ordering UI_BIGNUM::operator<=>(const UI_BIGNUM& other) const
{
    if (sign != other.sign) return sign ? std::strong_ordering::less : std::strong_ordering::greater;
    // The array compares from word 0, the most significant, so its order is that of the
    // magnitudes; two negative numbers reverse it.
    const auto magnitude = num <=> other.num;
    if (!sign || magnitude == 0) return magnitude;
    return magnitude < 0 ? std::strong_ordering::greater : std::strong_ordering::less;
}
