#pragma once
// Brings a unit into the running world (6): its kind, database entry, side, path and up to four
// related unit ids. This form builds the units the unit factory knows and forms groups, air groups
// and bases around their first members; weapons, launches and missions come with their subsystems.
#include <cstdint>
#include <string>

#include "Event/GameEvent.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"

class NewUnitEvent : public GameEvent {
public:
    NewUnitEvent() = default;
    /// Takes the path chain; time 0.
    NewUnitEvent(const std::string& name, char kind, std::uint8_t side, std::uint16_t databaseId, std::uint8_t joinFlag,
                 PathPoint* path, std::uint16_t first, std::uint16_t second, std::uint16_t third, std::uint16_t fourth);

    bool HandleEvent() override;
    std::uint8_t GetType() const override { return Code(EventType::NewUnit); }
    std::uint16_t GetUnitId() const override { return first; }
    /// u32 time, kind, u16 database id, side, join flag, path list, name, four u16 values.
    void Read(ByteReader& r, const FormatVersion& fileVersion) override;
    void Write(ByteWriter& w) const override;

    /// Id of the unit the last handling built, 0 when none.
    std::uint16_t BuiltUnitId() const { return m_built; }

    Datatype<std::uint8_t> kind;
    Datatype<std::uint16_t> databaseId;
    Datatype<std::uint8_t> side;
    Datatype<std::uint8_t> joinFlag;
    ListOfFileMgr<PathPoint> path;
    std::string name;
    Datatype<std::uint16_t> first, second, third, fourth;

private:
    std::uint16_t m_built = 0;
};
