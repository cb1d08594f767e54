/*
 * Records the stations given to an aircraft class, leaves a matching unassigned station with the
 * group, and passes the best air value to clients.
 */
#include "MISSION/PlaneManRec.h"

#include <memory>

#include "Arena/Entities/Group.h"

void PlaneManRec::AssignStation(Group& group, const StationRecord& station, std::uint32_t targetMask)
{
    assignments.push_back({station.kind, station.axisIndex, targetMask});
    auto air = StationRecord::Create(station.kind);
    // If Create yields nothing, the assignment stays recorded but the group gets no station.
    if (!air) return;
    air->CopyFrom(station);
    air->state.SetRaw(StationRecord::kUnassigned);
    air->SetId(ClassId());
    air->value.SetRaw(targetMask == 1 ? bestSurfaceLoadout : bestAirLoadout);
    group.airStations.Append(std::move(air));
}

void PlaneManRec::WriteClientChanges(ByteWriter& w, TrackSet)
{
    w.u16(static_cast<std::uint16_t>(bestAir));
}

void PlaneManRec::ReadClientChanges(ByteReader& r)
{
    const std::uint16_t best = r.u16();
    if (r.ok()) bestAir = best;
}
