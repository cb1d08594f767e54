#pragma once
// Least forms of a unit's attack records and damage model: what the unit record reads and writes of
// them and what rebuilding the mounts' allocation counts needs. The weapons subsystem grows them.
#include <cstdint>
#include <vector>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/IDListTraits.h"
#include "common/TreeListBase.h"

/// Attacks waiting to be fired at one target (the id is the target's).
class PendingAttack : public TreeList<PendingAttack> {
public:
    static constexpr const char* kListTypeName = "PendingAttack";
    struct AttackRec {
        std::uint16_t targetContactId = 0;
        std::uint16_t mountId = 0;
        std::uint16_t weaponEntryId = 0;
        std::uint16_t weaponCount = 0;
    };
    explicit PendingAttack(std::uint16_t id = 0) : TreeList<PendingAttack>(id) {}

    /// Id, u16 record count, each record's four u16.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::vector<AttackRec> attacks;
};

/// Weapons in flight against one target (the id is the target's).
class ActualAttack : public TreeList<ActualAttack> {
public:
    static constexpr const char* kListTypeName = "ActualAttack";
    explicit ActualAttack(std::uint16_t id = 0) : TreeList<ActualAttack>(id) {}

    /// Id, u16 weapon count, the weapon unit ids.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    std::vector<std::uint16_t> weaponIds;
};

template <>
struct IDListTraits<PendingAttack> : IDListDefaultTraits<PendingAttack> {
    static constexpr std::size_t kMinRecordBytes = 4;
};
template <>
struct IDListTraits<ActualAttack> : IDListDefaultTraits<ActualAttack> {
    static constexpr std::size_t kMinRecordBytes = 4;
};
