#pragma once
// The kit's process-wide locale settings, read once by the first display or value that needs them.
// The programs keep the C library's "C" locale, so the defaults below normally hold.
#include <string>

struct UI_LOCALE_SETTINGS {
    std::string countryName = "United States";
    std::string languageName = "English";
    std::string decimalSeparator = ".";
    std::string monDecimalSeparator = ".";
    std::string thousandsSeparator = ",";
    std::string monThousandsSeparator = ",";
    std::string grouping = "\3";     ///< group sizes, a 0 repeats the last
    std::string monGrouping = "\3";
    std::string currencySymbol = "$";
    std::string intCurrencySymbol = "$";
    std::string positiveSign;
    std::string negativeSign = "-";
    int posCurrencyPrecedes = 1, negCurrencyPrecedes = 1;
    int posSpaceSeparation = 0, negSpaceSeparation = 0;
    /// 0 parentheses, 1 sign first, 2 sign last, 3 sign just before the digits, 4 just after them.
    int posSignPosition = 1, negSignPosition = 1;
    int fractionDigits = 2, intFractionDigits = 2;
    int dateFormat = 0;  ///< 0 month-day-year, 1 day-month-year, 2 year-month-day
    std::string dateSeparator = "/";
    int timeFormat = 0;  ///< 0 12-hour clock, else 24-hour
    std::string timeSeparator = ":";
};

class UI_INTERNATIONAL {
public:
    virtual ~UI_INTERNATIONAL() = default;
    /// The settings, read on first use.
    static const UI_LOCALE_SETTINGS& Locale();
    /// Forgets the settings so the next use reads them again (tests change the C locale).
    static void ResetLocale();

protected:
    UI_INTERNATIONAL() { Locale(); }
};
