// Unit: the range beyond which a unit does not try to detect another.
#include <algorithm>

#include "Arena/Entities/Unit.h"

std::uint16_t Unit::MaxDetectionRange(Unit& target, Unit& observer)
{
    const std::uint32_t type = static_cast<std::uint32_t>(target.GetTargetType());
    std::uint32_t base = 0;
    if (type & 0x4) base = 30;
    else if (type & 0x2008) base = 10;
    else if (type & 0x1) base = std::uint32_t{target.horizonRange} + observer.horizonRange;
    // The observer's sensor ranges: air above the low bands, sub-surface for a submerged party,
    // surface otherwise; the alternate figures for a target marked 0x100.
    const std::uint16_t tb = target.Q7Position::GetAltitudeBand();
    const std::uint16_t ob = observer.Q7Position::GetAltitudeBand();
    const bool alt = (target.displayFlags & 0x100) != 0;
    std::uint32_t value = 0;
    if (tb > 8) {
        value = alt ? observer.airRangeAlt : observer.airRange;
    } else if (tb < 5 || ob < 5) {
        value = alt ? observer.subsurfaceRangeAlt : observer.subsurfaceRange;
        if (target.GetSensorHeight() > 0.0)
            value = std::max<std::uint32_t>(value, alt ? observer.surfaceRangeAlt : observer.surfaceRange);
    } else {
        value = alt ? observer.surfaceRangeAlt : observer.surfaceRange;
    }
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(std::max(base, value), 0xFFFF));
}
