#include "annex/AnnexTypes.h"

bool IsKnownWeaponType(std::uint32_t value)
{
    // 0 or a single bit up to 8192.
    return value == 0 || (value <= 8192 && (value & (value - 1)) == 0);
}

bool IsKnownPropulsionKind(std::uint32_t value)
{
    if (value == 512) return false;  // no engine kind uses this bit
    return value == 0 || (value <= 8192 && (value & (value - 1)) == 0);
}
