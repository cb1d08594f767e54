#pragma once
// Least form of the unit model's base record: what the world tick and the event queue use of a unit.
// The unit model grows it (movement, sensors, weapons, damage, the full stream form); the calls the
// tick makes are virtual so its classes override them.
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"
#include "common/TreeListBase.h"

class Unit : public TreeList<Unit> {
public:
    static constexpr const char* kListTypeName = "Unit";
    /// State flags read by the tick's pairwise pass.
    static constexpr std::uint32_t kFlagSenses = 0x1000;      ///< looks for others
    static constexpr std::uint32_t kFlagDetectable = 0x2000;  ///< can be looked for
    static constexpr std::uint32_t kFlagMutual = 0x4000;      ///< engages others of its kind

    explicit Unit(std::uint16_t id = 0, char typeLetter = ' ');
    ~Unit() override;

    /// Moves the unit on by `seconds` of game time (tick phase 0).
    virtual void UpdateMovement(std::uint32_t seconds);
    /// Per-target work against another unit (its target in phase 2, a partner in phase 3).
    virtual void Engage(Unit& other);
    /// Detection of `other` by this unit's sensors (phase 3).
    virtual void DetectTargets(Unit& other);
    /// Raise and lower the session's fast-update counter (1-second sub-steps while non-zero).
    void BeginFastUpdate();
    void EndFastUpdate();

    char GetUnitType() const { return m_typeLetter; }
    /// 'G' group, 'A' air group, 'B' base, 0 for a unit that is no group.
    char GroupType() const { return m_groupType; }
    void SetGroupType(char g) { m_groupType = g; }

    std::uint32_t Flags() const { return flags; }
    void SetFlags(std::uint32_t bits) { flags.SetBits(bits); }
    void ClearFlags(std::uint32_t bits) { flags.ClearBits(~bits); }

    /// Id, type letter, side, network, target, flags.
    void Write(ByteWriter& w) const;
    void Read(ByteReader& r);

    Datatype<std::uint16_t> sideId;
    Datatype<std::uint16_t> networkId;
    Datatype<std::uint16_t> targetId;
    Datatype<std::uint32_t> flags;

private:
    char m_typeLetter;
    char m_groupType = 0;
    bool m_fastUpdate = false;  // this unit's share of the session's counter
};
