#pragma once
// A time of day in hundredths of a second since midnight, parsed and formatted by the locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "uikit/UIInternational.h"

/// Time flags of time fields.
enum UITimeFlags : std::uint32_t {
    TimeSeconds = 0x001,
    TimeHundredths = 0x002,
    TimeNoHours = 0x004,
    TimeNoMinutes = 0x008,
    Time12Hour = 0x010,
    Time24Hour = 0x020,
    TimeZeroFill = 0x040,
    TimeColon = 0x080,
    TimeNoSeparator = 0x100,  ///< also: at most two digits per number when parsing
    TimeUpperCase = 0x200,
    TimeLowerCase = 0x400,
    TimeEmptyIsNow = 0x800,
};

class UI_TIME : public UI_INTERNATIONAL {
public:
    static constexpr std::int32_t kNoTime = -1;
    static constexpr std::int32_t kDay_h100 = 8640000;

    UI_TIME() = default;
    /// The wall-clock local time of day, read from the kit clock.
    void SetToNow();
    /// 0 done (an out-of-range time leaves the value), 1 invalid (unchanged).
    int Parse(std::string_view text, std::uint32_t flags);
    void Format(std::string& text, std::uint32_t flags) const;

    std::int32_t Value() const { return value_h100; }
    void SetValue(std::int32_t hundredths) { value_h100 = hundredths; }

private:
    std::int32_t value_h100 = kNoTime;
};
