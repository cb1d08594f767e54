/*
 * Keeps one process-wide set of locale settings, filled on first use from the C library on top of
 * built-in defaults. Locale and ResetLocale share a flag under one mutex, so threads arriving
 * together cause a single read.
 */
#include "uikit/UIInternational.h"

#include <clocale>
#include <climits>
#include <mutex>

namespace {
std::mutex g_lock;
bool g_read = false;

UI_LOCALE_SETTINGS& Settings()
{
    static UI_LOCALE_SETTINGS settings;
    return settings;
}

void Take(std::string& to, const char* from)
{
    // An empty string means the C library has no value, so the default stays; in the "C" locale
    // the negative sign therefore remains "-".
    if (from && *from) to = from;
}
void Take(int& to, char from)
{
    // CHAR_MAX is how lconv marks a number as unspecified.
    if (from != CHAR_MAX) to = from;
}

void ReadFromCLibrary(UI_LOCALE_SETTINGS& s)
{
    const std::lconv* c = std::localeconv();
    if (!c) return;
    Take(s.decimalSeparator, c->decimal_point);
    Take(s.monDecimalSeparator, c->mon_decimal_point);
    Take(s.thousandsSeparator, c->thousands_sep);
    Take(s.monThousandsSeparator, c->mon_thousands_sep);
    Take(s.grouping, c->grouping);
    Take(s.monGrouping, c->mon_grouping);
    Take(s.intCurrencySymbol, c->int_curr_symbol);
    Take(s.posCurrencyPrecedes, c->p_cs_precedes);
    Take(s.negCurrencyPrecedes, c->n_cs_precedes);
    Take(s.fractionDigits, c->frac_digits);
    Take(s.intFractionDigits, c->int_frac_digits);
    Take(s.positiveSign, c->positive_sign);
    Take(s.posSignPosition, c->p_sign_posn);
    Take(s.posSpaceSeparation, c->p_sep_by_space);
    Take(s.negativeSign, c->negative_sign);
    Take(s.negSignPosition, c->n_sign_posn);
    Take(s.negSpaceSeparation, c->n_sep_by_space);
    // The Windows "Intl" profile section has no counterpart here: nothing further is read.
}
}  // namespace

const UI_LOCALE_SETTINGS& UI_INTERNATIONAL::Locale()
{
    std::lock_guard guard(g_lock);
    if (!g_read) {
        // Back to defaults first: Take skips missing values, so those of an earlier locale would
        // otherwise survive a reset.
        Settings() = UI_LOCALE_SETTINGS{};
        ReadFromCLibrary(Settings());
        g_read = true;
    }
    return Settings();
}

void UI_INTERNATIONAL::ResetLocale()
{
    std::lock_guard guard(g_lock);
    // Only the flag is cleared; the old values stay in place until the next Locale call.
    g_read = false;
}
