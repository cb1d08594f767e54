// The group's side of station keeping: its reference point, the axis a station is measured from, and
// the air station that a member's station stands for.
#include "Arena/Entities/Group.h"
#include "Arena/Formation/Axis.h"
#include "navigation/PathPoint.h"

LatLonPoint Group::StationReference() const
{
    // A group under way is represented by the first point of its path, one without a path by its
    // own position.
    if (const PathPoint* p = path.First()) return p->location;
    return location;
}

// Callers get -1, not a bearing, for an index above 2.
std::int32_t Group::StationAxisBearing(std::uint16_t index) const { return index <= 2 ? axes[index].bearing.Get() : -1; }

// A filled station with the member's id wins at once; otherwise the last unfilled one with equal
// kind and sector is returned, or null.
StationRecord* Group::FindAirStation(const StationRecord& s)
{
    StationRecord* waiting = nullptr;
    for (StationRecord* a = airStations.First(); a; a = IDListOf<StationRecord>::Next(a)) {
        if (a->state == StationRecord::kFilled && a->GetId() == s.GetId()) return a;
        // A replenishment station is matched by the kind held in its phase.
        const std::int32_t kind = s.kind == StationRecord::kReplenishment ? s.phase.Get() : s.kind.Get();
        if (a->state == StationRecord::kUnfilled && a->kind == kind && a->rightBearing == s.rightBearing &&
            a->leftBearing == s.leftBearing && a->outerRange == s.outerRange && a->innerRange == s.innerRange)
            waiting = a;
    }
    return waiting;
}

const StationRecord* Group::FindLaunchingStation(std::uint16_t hostId, std::uint16_t entryId) const
{
    // While launching, a station's id is the host's and its phase holds the entry id.
    for (const StationRecord* a = airStations.First(); a; a = IDListOf<StationRecord>::Next(a))
        if (a->state == StationRecord::kLaunching && a->GetId() == hostId && a->phase == entryId) return a;
    return nullptr;
}
