#pragma once
// A decimal number of up to 32 integer digits and 8 decimal places, parsed and formatted by the locale.
#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "uikit/UIInternational.h"

/// Number flags of big-number fields.
enum UIBigNumFlags : std::uint32_t {
    BigNumCurrency = 0x02,
    BigNumParentheses = 0x04,  ///< negative values in parentheses
    BigNumGroup = 0x08,        ///< group the integer digits
    BigNumPercent = 0x10,
    // high byte: decimals + 1 (0 = currency digits for currency, else 8)
};

class UI_BIGNUM : public UI_INTERNATIONAL {
public:
    static constexpr int kMaxIntegerDigits = 30;  ///< more fail to import

    UI_BIGNUM() = default;
    /// 0 done, 1 more than 30 integer digits (the number is then 0).
    int Import(std::string_view text);
    void Export(std::string& text, std::uint32_t flags) const;
    /// The value as a double (for callers that compute with it).
    double ToDouble() const;
    bool IsNegative() const { return sign != 0; }

    std::strong_ordering operator<=>(const UI_BIGNUM& other) const;
    bool operator==(const UI_BIGNUM& other) const { return (*this <=> other) == 0; }

private:
    int sign = 0;                         ///< non-zero: negative; zero is never negative
    std::array<std::int32_t, 5> num{};    ///< 8 decimal digits each; 0..3 integer (units in 3), 4 decimals
};
