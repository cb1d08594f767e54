#pragma once
// One aircraft class available to a group's planning: how many aircraft there are and how many are
// given to stations already, the best loadouts for air and surface targets, and the sensors that
// fit it for a role. The air operations hand the stations given to a class to its aircraft; this
// form records the assignments and leaves an unassigned air station for each with the group.
#include <cstdint>
#include <vector>

#include "common/TreeListBase.h"

class Group;
class StationRecord;

class PlaneManRec : public TreeList<PlaneManRec> {
public:
    static constexpr std::uint8_t kRoleAsw = 1, kRoleAew = 2, kRoleCap = 4;
    explicit PlaneManRec(std::uint16_t classId = 0) : TreeList<PlaneManRec>(classId) {}

    std::uint16_t ClassId() const { return GetId(); }
    std::int32_t Uncommitted() const { return available - committed; }
    /// Gives the class that station (a copy): an unassigned air station of the group waiting for
    /// an aircraft of the class with its best loadout for the target mask.
    void AssignStation(Group& group, const StationRecord& station, std::uint32_t targetMask);
    /// The clients' delta: no bitmap, its first value (the best air value) as a u16 always; clears nothing.
    void WriteClientChanges(ByteWriter& w, TrackSet mask) override;
    void ReadClientChanges(ByteReader& r) override;

    std::int32_t bestAir = 0;
    std::uint16_t bestAirLoadout = 0;
    std::int32_t bestSurface = 0;
    std::uint16_t bestSurfaceLoadout = 0;
    std::int32_t sonobuoys = 0;
    std::int32_t available = 0;
    std::int32_t committed = 0;
    bool dippingSonar = false;
    std::int32_t airSearch = 0;
    std::int32_t aew = 0;
    std::uint8_t roles = 0;
    struct Assignment {
        std::uint16_t kind;
        std::uint16_t axis;
        std::uint32_t targetMask;
    };
    std::vector<Assignment> assignments;
};
