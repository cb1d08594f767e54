#pragma once
// Brings a unit into the running world (6): its kind, database entry, side, path and up to four
// related unit ids. Ships, submarines, aircraft launched from a host's entry, weapons as they are
// fired, groups, air groups, bases and facilities are built, placed, given their path, speed and
// altitude, networks and missions. A unit that cannot be built is reported lost once.
#include <cstdint>
#include <memory>
#include <string>

#include "Event/GameEvent.h"
#include "common/ListOfFileMgr.h"
#include "navigation/PathPoint.h"

class AirGroup;
class PlaneRec;
class Unit;
class Weapon;

/// The air group an entry's launch is forming, null when none is (or it has stopped forming).
AirGroup* FormingAirGroup(const PlaneRec& entry);
/// The entry's forming air group, if any, stops forming and flies off; the entry forgets it.
void EndForming(PlaneRec& entry);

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

    /// First leg's bearing and the summed length of a weapon's path legs from the launch point
    /// (1/4096 arc-minute and 1/4096 nm; legs under a degree measured flat).
    struct FireLeg {
        std::uint32_t bearing = 0;
        std::uint32_t range = 0;
    };
    static FireLeg MeasureWeaponPath(const LatLonPoint& launch, const PathPoint* first);

private:
    struct Built {
        std::unique_ptr<Unit> unit;
        double initialAltitude = 0.0;
        double orderedAltitude = 0.0;  ///< 0: none
        std::uint16_t speed = 0;
        std::uint16_t statusBits = 0;
        std::uint16_t missionId = 0;
        std::uint16_t hostId = 0, entryId = 0;
        bool activeSensorOrder = false;
        bool skipPathAttack = false;
    };
    bool BuildByKind(char k, std::uint16_t id, Built& b);
    bool BuildPlane(std::uint16_t id, Built& b);
    bool BuildWeapon(std::uint16_t id, Built& b);
    /// The launched unit takes its place from the host's entry: mission told, station joined, entry gone.
    void JoinFromEntry(Unit& u, Built& b);
    /// The launcher's network learns of the weapon; a target given sets how the weapon homes.
    void ReportWeapon(Weapon& w, Unit& launcher);
    /// Fire record (or a sonobuoy's life), then the first move for the lateness.
    void StartWeapon(Weapon& w, const Built& b, std::uint32_t lateness);
    /// The unit that was not built goes to the victory bookkeeping, once.
    void ReportLost();

    std::uint16_t m_built = 0;
};
