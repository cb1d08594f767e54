#pragma once
// One weapon class with a count: an entry of the weapon-record list ("weaprec.dat") that
// mounts, magazines and loadouts name by id.
#include <cstdint>

#include "annex/AnnexFormat.h"

class ByteReader;
class ByteWriter;

class WeaponRec {
public:
    /// The trailing data version is read when loading the database from a file with a header,
    /// or, outside database loading, when the scenario reader says so (f.hasDataVersion()).
    void Read(ByteReader& r, const AnnexFormat& f);
    void Write(ByteWriter& w) const;
    const char* Check() const { return nullptr; }
    /// How many of this record's weapons count against the target category: the count when the
    /// weapon can attack it, else 0 (also when the weapon is missing).
    std::uint16_t GetEffectiveCount(std::uint32_t targetCategory, bool flag) const;

    std::uint16_t id = 0;
    std::uint8_t field1 = 0;  ///< carried unchanged
    std::uint8_t field2 = 0;  ///< carried unchanged
    std::uint16_t weaponId = 0;
    std::uint16_t maxCount = 0;
    std::uint16_t count = 0;  ///< in a loadout: the number in one load
    std::int8_t rateOfFire = 0;
    std::uint16_t field3 = 0;  ///< carried unchanged
    std::uint8_t loadSize = 1;  ///< weapons per load unit; a stored 0 reads as 1
    std::uint32_t dataVersion = 0;
};
