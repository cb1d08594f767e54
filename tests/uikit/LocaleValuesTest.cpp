/*
 * Checks how the kit's number, date and time values are read from text and written back, mostly
 * through tables of text, flags and expected result. Numbers pass through Import and then Export,
 * while dates and times are parsed into a value or formatted from one that is set first. Date and
 * time tests run on a fixed kit clock, because a new date and some parses take the current day or
 * time from it. The clock and the locale settings outlive a single test, so a test that changes
 * either has to put it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "uikit/KitClock.h"
#include "uikit/UIBigNum.h"
#include "uikit/UIDate.h"
#include "uikit/UITime.h"

namespace {
/// Fixes the kit clock at 5 January 2007, 10:20:30.40 for the test's duration.
class FixedClock : public testing::Test {
protected:
    void SetUp() override
    {
        // The time of day is counted in hundredths of a second since midnight: 360000 to the hour,
        // 6000 to the minute, 100 to the second. 10:20:30.40 is therefore 3723040.
        SetKitClock([] { return KitNow{2007, 1, 5, 10 * 360000 + 20 * 6000 + 30 * 100 + 40}; });
    }
    void TearDown() override { SetKitClock(nullptr); }
};

std::string Exported(const char* text, std::uint32_t flags)
{
    UI_BIGNUM n;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed import is reported and the export still runs.
    EXPECT_EQ(n.Import(text), 0) << text;
    std::string out;
    n.Export(out, flags);
    return out;
}

struct Ymd {
    int y, m, d;
};
Ymd DateOf(const UI_DATE& date)
{
    Ymd r{};
    int dow = 0;
    date.GetDate(r.y, r.m, r.d, dow);
    return r;
}
}  // namespace

TEST(UIBigNum, ImportReadsSignsSeparatorsAndLimits)
{
    UI_BIGNUM n;
    // Parentheses mean a negative amount, and the thousands comma is skipped.
    EXPECT_EQ(n.Import("(1,234.50)"), 0);
    EXPECT_DOUBLE_EQ(n.ToDouble(), -1234.5);
    EXPECT_EQ(n.Import("$-98,765,432,109.123456789"), 0);
    EXPECT_DOUBLE_EQ(n.ToDouble(), -98765432109.12345678);  // the ninth place is dropped
    // Zero drops its minus sign, so no negative zero is left to compare or print.
    EXPECT_EQ(n.Import("-0.00"), 0);
    EXPECT_FALSE(n.IsNegative());
    // Thirty digits before the decimal point is the most Import accepts; the 31st makes it return
    // 1.
    EXPECT_EQ(n.Import(std::string(30, '9')), 0);
    EXPECT_EQ(n.Import(std::string(31, '9')), 1);
    EXPECT_EQ(n.Import(std::string(31, '9') + ".5"), 1);
    EXPECT_EQ(n.Import(".5" + std::string(40, '9')), 0);  // decimals do not count
}

TEST(UIBigNum, ExportFollowsFlagsAndDefaults)
{
    struct Case {
        const char* in;
        std::uint32_t flags;
        const char* out;
    };
    // The bits from 8 up hold the number of decimals plus one: 3 << 8 gives two places, 1 << 8
    // gives none. Left at zero they mean the default, which is eight places for the plain 7 but
    // two with the currency flag 0x02. Of the low bits, 0x08 groups thousands, 0x04 puts negatives
    // in parentheses, and 0x10 appends a percent sign without multiplying by 100.
    const Case cases[] = {
        {"1234.5", 0x08 | 3 << 8, "1,234.50"},
        {"1234.5", 0x0A, "$1,234.50"},
        {"-1234.5", 0x0A, "-$1,234.50"},
        {"-1234.5", 0x0E, "($1,234.50)"},
        {"0.125", 2 << 8, "0.1"},
        {"0.125", 1 << 8, "0"},
        {"1234567", 0x08 | 1 << 8, "1,234,567"},
        {"12.5", 0x10 | 2 << 8, "12.5%"},
        {"-12.5", 0x10 | 2 << 8, "-12.5%"},
        {"7", 0, "7.00000000"},
        {"0.5", 11 << 8, "0.5000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Exported(c.in, c.flags), c.out) << c.in << " flags " << std::hex << c.flags;
}

TEST(UIBigNum, ComparesBySignAndMagnitude)
{
    UI_BIGNUM a, b, c;
    a.Import("-5");
    b.Import("3");
    c.Import("-7");
    EXPECT_LT(a, b);
    // Between two negatives the larger magnitude is the smaller number: -7 sorts before -5.
    EXPECT_LT(c, a);
    b.Import("-5.0");
    EXPECT_EQ(a, b);
}

TEST(UILocale, TheCLocaleKeepsTheDefaultsAndAResetReadsAgain)
{
    // Settings read by an earlier test may still be held, so they are dropped before the defaults
    // are checked.
    UI_INTERNATIONAL::ResetLocale();
    const UI_LOCALE_SETTINGS& loc = UI_INTERNATIONAL::Locale();
    EXPECT_EQ(loc.decimalSeparator, ".");
    // The standard C locale has no thousands separator or currency symbol, so the comma and the
    // dollar sign are the kit's own defaults.
    EXPECT_EQ(loc.thousandsSeparator, ",");
    EXPECT_EQ(loc.currencySymbol, "$");
    EXPECT_EQ(loc.negativeSign, "-");
    EXPECT_EQ(loc.negSignPosition, 1);
    EXPECT_EQ(loc.fractionDigits, 2);
    EXPECT_EQ(loc.dateSeparator, "/");
    EXPECT_EQ(loc.timeFormat, 0);
    // A locale with other conventions is read after a reset, and forgotten after the next.
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        UI_INTERNATIONAL::ResetLocale();
        EXPECT_EQ(UI_INTERNATIONAL::Locale().decimalSeparator, ".");
        // The C locale must be back before the reset, or the next read would pick up C.UTF-8 again
        // and pass it on to later tests.
        std::setlocale(LC_ALL, "C");
        UI_INTERNATIONAL::ResetLocale();
    }
    EXPECT_EQ(UI_INTERNATIONAL::Locale().monThousandsSeparator, ",");
}

TEST_F(FixedClock, DateSetParseAndDayNumbers)
{
    UI_DATE d;
    EXPECT_EQ(DateOf(d).y, 2007);  // a new date is today
    ASSERT_EQ(d.SetDate(2000, 1, 1), 0);
    // This is the Julian day number of 1 January 2000, so Value() counts whole days.
    EXPECT_EQ(d.Value(), 2451545);
    int y, m, day, dow;
    d.GetDate(y, m, day, dow);
    // That day was a Saturday; weekdays run from 1 for Sunday to 7.
    EXPECT_EQ(dow, 7);

    struct Case {
        const char* text;
        std::uint32_t flags;
        int result;
        Ymd expected;  // 0,0,0: unchanged
    };
    // Without flags, numbers are read month first, unless a word names the month; 0x0002 reads day
    // first and 0x0004 year first. A two-digit year falls in the 1900s even though the clock says
    // 2007. A month may be shortened, and "Ma" gives March, not May.
    const Case cases[] = {
        {"2/29/2001", 0, 1, {0, 0, 0}},
        {"29 Feb 2000", 0, 0, {2000, 2, 29}},
        {"1/2/07", 0, 0, {1907, 1, 2}},
        {"Ma 3 2007", 0, 0, {2007, 3, 3}},
        {"3 MAY 2007", 0, 0, {2007, 5, 3}},
        {"2007-06-30", 0x0004, 0, {2007, 6, 30}},
        {"30.6.2007", 0x0002, 0, {2007, 6, 30}},
        {"13/1/2007", 0, 1, {0, 0, 0}},
        {"4/31/2007", 0, 1, {0, 0, 0}},
        {"1/2", 0, 1, {0, 0, 0}},
        {"99999999999/1/1", 0, 1, {0, 0, 0}},
        {"Xyz 4 5 2007", 0, 0, {2007, 4, 5}},  // unknown words are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from a known date, so a rejected text can be shown to leave it
        // untouched.
        ASSERT_EQ(d.SetDate(1999, 12, 31), 0);
        EXPECT_EQ(d.Parse(c.flags, c.text), c.result);
        const Ymd want = c.expected.y ? c.expected : Ymd{1999, 12, 31};
        const Ymd got = DateOf(d);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.m, want.m);
        EXPECT_EQ(got.d, want.d);
    }
    // With 0x4000 the date comes from the clock, the 5th; without it the date becomes kNoDate.
    // Both count as success.
    EXPECT_EQ(d.Parse(0x4000, ""), 0);
    EXPECT_EQ(DateOf(d).d, 5);
    EXPECT_EQ(d.Parse(0, ""), 0);
    EXPECT_EQ(d.Value(), UI_DATE::kNoDate);
}

TEST_F(FixedClock, DateFormats)
{
    UI_DATE d;
    ASSERT_EQ(d.SetDate(2007, 1, 5), 0);
    struct Case {
        std::uint32_t flags;
        const char* out;
    };
    // The effect of 0x0400 depends on the layout: day first it gives "Jan" and a two-digit year,
    // month first "Jan." and the full year. The weekday is written out by 0x0080 and shortened by
    // 0x0800.
    const Case cases[] = {
        {0, "1/5/2007"},
        {0x0008, "5 January 2007"},
        {0x0008 | 0x0400, "5 Jan 07"},
        {0x0040, "January 5, 2007"},
        {0x0400 | 0x0080, "Friday Jan. 5, 2007"},
        {0x0002 | 0x0010 | 0x1000, "05-01-2007"},
        {0x0004 | 0x0200, "07/1/5"},
        {0x0008 | 0x0100, "5 JANUARY 2007"},
        {0x0800, "Fri. 1/5/2007"},
    };
    for (const Case& c : cases) {
        std::string out;
        d.Format(c.flags, out);
        EXPECT_EQ(out, c.out) << std::hex << c.flags;
    }
    d.SetValue(UI_DATE::kNoDate);
    // Filled beforehand to show that Format replaces old text even when there is no date.
    std::string out = "x";
    d.Format(0, out);
    EXPECT_EQ(out, "");
}

TEST_F(FixedClock, TimeParseAndFormat)
{
    struct Parse {
        const char* text;
        std::uint32_t flags;
        int result;
        int value;  // -2: unchanged
    };
    // Twelve o'clock is the special case: 12:15 am is 15 minutes past midnight, while 12:15 PM
    // stays at hour 12. 0x001 adds seconds, 0x002 hundredths, and 0x100 reads digits without
    // separators, so 070509 is 7 * 360000 + 5 * 6000 + 9 * 100 = 2550900.
    const Parse parses[] = {
        {"1:30 pm", 0, 0, 13 * 360000 + 30 * 6000},
        {"12:15 am", 0, 0, 15 * 6000},
        {"12:15 PM", 0, 0, 12 * 360000 + 15 * 6000},
        {"24:00", 0, 1, -2},
        {"10:60", 0, 1, -2},
        {"7", 0, 0, 7 * 360000},
        {"07:05:09", 0x001, 0, 2550900},
        {"070509", 0x101, 0, 2550900},
        {"1:02:03.45", 0x003, 0, 360000 + 2 * 6000 + 300 + 45},
        {"", 0x800, 0, 10 * 360000 + 20 * 6000 + 30 * 100 + 40},
        {"", 0, 0, -1},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text);
        UI_TIME t;
        // No row expects 123, so finding it afterwards proves a rejected text changed nothing. The
        // table marks this with -2 because -1 is itself a value, that of no time.
        t.SetValue(123);
        EXPECT_EQ(t.Parse(p.text, p.flags), p.result);
        EXPECT_EQ(t.Value(), p.value == -2 ? 123 : p.value);
    }

    struct Format {
        int value;
        std::uint32_t flags;
        const char* out;
    };
    // 0x20 selects the 24-hour clock, which drops the a.m. or p.m.; 0x200 puts that suffix in
    // capitals. 0x004 leaves the hour out, so five minutes and nine seconds print as 5:09.
    const Format formats[] = {
        {7 * 360000, 0x10, "7:00 a.m."},
        {0, 0x10, "12:00 a.m."},
        {13 * 360000 + 5 * 6000, 0, "1:05 p.m."},
        {2550900, 0xE1, "07:05:09"},
        {13 * 360000 + 5 * 6000, 0x20 | 0x200, "13:05"},
        {13 * 360000 + 5 * 6000 + 9 * 100 + 7, 0x123, "130509.07"},
        {13 * 360000, 0x10 | 0x200, "1:00 P.M."},
        {5 * 6000 + 900, 0x004 | 0x001, "5:09"},
        {-1, 0xE1, ""},
    };
    for (const Format& f : formats) {
        UI_TIME t;
        t.SetValue(f.value);
        std::string out;
        t.Format(out, f.flags);
        EXPECT_EQ(out, f.out) << f.value << " flags " << std::hex << f.flags;
    }
}

TEST_F(FixedClock, NowReadsTheKitClockAndIntervalsAcrossMidnightAreLong)
{
    UI_TIME t;
    t.SetToNow();
    EXPECT_EQ(t.Value(), 10 * 360000 + 20 * 6000 + 30 * 100 + 40);
    EXPECT_EQ(KitInterval(100, 150), 50);
    // Only 15 hundredths really pass, and plain subtraction would give -8639985; the interval must
    // instead come out longer than 50.
    EXPECT_GT(KitInterval(8639990, 5), 50);  // 23:59:59.90 to 00:00:00.05
    SetKitClock(nullptr);
    const KitNow wall = ReadKitClock();
    EXPECT_GE(wall.hundredths, 0);
    EXPECT_LT(wall.hundredths, UI_TIME::kDay_h100);
    // The year tells the real clock from the fixed one, which would still say 2007.
    EXPECT_GE(wall.year, 2020);
}
