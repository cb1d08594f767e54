#pragma once
// One weapon class with a count: an entry of the weapon-record list ("weaprec.dat") that
// mounts, magazines and loadouts name by id, and, copied from it, the live entry of a unit's mount with
// its rate-of-fire clock and the weapons promised to reloads and pending attacks.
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

    /// The clock of `seconds` elapsed: rate r > 0 is seconds per round, r <= 0 one round per -r x 30 s.
    void AdvanceFireClock(std::uint32_t seconds);
    /// Reach against a target mask in tenths of a nautical mile (0: none); the shortest, 0 when none.
    std::uint16_t RangeAgainst(std::uint32_t mask) const;
    std::uint16_t MinRangeAgainst(std::uint32_t mask) const;
    /// The live entry's worth against a mask (the database's value for it, times the count but for
    /// guns); 0 when it cannot attack it or holds nothing.
    std::uint16_t GetLiveEffectiveCount(std::uint32_t mask, bool ignoreGunRule) const;
    /// Weapons held beyond those promised to pending attacks.
    std::uint16_t Available() const { return count > reservedCount ? static_cast<std::uint16_t>(count - reservedCount) : 0; }
    /// ceil(count / load size): what the entry takes of its mount's slots.
    std::uint16_t LoadUnits() const { return static_cast<std::uint16_t>((count + LoadSize() - 1) / LoadSize()); }
    std::uint32_t LoadSize() const { return loadSize < 2 ? 1u : loadSize; }

    std::uint16_t id = 0;
    std::int8_t fireTimer = 0;     ///< seconds (or 30-second units) to the next ready round
    std::uint8_t roundsReady = 0;  ///< rounds that may be fired now (compared as signed)
    std::uint16_t weaponId = 0;
    std::uint16_t maxCount = 0;
    std::uint16_t count = 0;  ///< in a loadout: the number in one load
    std::int8_t rateOfFire = 0;
    std::uint16_t reserveValue = 0;  ///< weapons promised to reloads under way
    std::uint8_t loadSize = 1;  ///< weapons per load unit; a stored 0 reads as 1
    std::uint32_t dataVersion = 0;
    /// Set aside for pending attacks (a live entry's; rebuilt from them after loading).
    std::uint16_t reservedCount = 0;
};
