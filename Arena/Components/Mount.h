#pragma once
// Least form of a weapon mount or magazine: what the platform asks of it (ranges and counts against a
// target type) and a small record of its own. The weapons subsystem grows it.
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/TreeListBase.h"

class Platform;

class Mount : public TreeList<Mount> {
public:
    static constexpr const char* kListTypeName = "Mount";
    explicit Mount(std::uint16_t id = 0) : TreeList<Mount>(id) {}

    /// Longest reach against the target type (weapon-range units), 0 when it cannot attack it.
    virtual std::uint16_t GetMaxRange(std::uint32_t targetType, int flag) const;
    virtual std::uint16_t GetMinRange(std::uint32_t targetType) const;
    virtual std::uint16_t CountWeapons(int mode, std::uint32_t targetType) const;

    /// One weapon entry of the mount's contents: its id, the weapons it holds and how many of them are
    /// promised to pending attacks (rebuilt after reading, never stored).
    struct WeaponEntry {
        std::uint16_t id = 0;
        std::uint16_t count = 0;
        std::uint32_t allocated = 0;
    };
    WeaponEntry* FindWeapon(std::uint16_t weaponEntryId);

    /// Id, state, database id, capacity, flags, target types, max range, min range, count, then the
    /// weapon entries (u16 count; u16 id, u16 count each).
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::uint32_t state = 0;
    std::uint16_t databaseId = 0;
    std::uint16_t capacity = 0;
    std::uint32_t mountFlags = 0;
    std::uint32_t targetTypes = 0;
    std::uint16_t maxRange = 0;
    std::uint16_t minRange = 0;
    std::uint16_t count = 0;
    std::vector<WeaponEntry> weapons;
    std::uint32_t allocated = 0;
    Platform* owner = nullptr;
};
