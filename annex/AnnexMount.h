#pragma once
// Weapon mount or magazine of the platform database ("mount.dat", "magazine.dat").
#include <cstdint>
#include <string>

#include "annex/AnnexFields.h"
#include "annex/AnnexFormat.h"

class AnnexMount {
public:
    /// Moves the old aviation bit 0x1 to 0x8.
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const;
    /// Sum over the weapon records of their effective counts, saturating at 65535.
    std::uint16_t CountEffectiveWeapons(std::uint32_t targetCategory, bool flag) const;

    std::uint16_t id = 0;
    std::uint32_t armor = 0;  ///< ArmorLevel
    AnnexIdList sensors;
    AnnexIdList weaponRecs;  ///< WeaponRec ids
    std::int8_t rateOfFire = 0;
    std::uint16_t capacity = 0;  ///< load units
    std::uint16_t textIndex = 0;
    std::uint32_t mountFlags = 0;
    std::string name;
    std::uint32_t dataVersion = 0;
};
