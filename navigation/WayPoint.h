#pragma once
// A bare position in a list: the planner's input (start, goal) and output (start, via points, goal).
// A waypoint list is stored as u16 count, then i32 latitude, i32 longitude per waypoint.
#include <cstddef>

#include "Math/LatLonPoint.h"
#include "common/ListOfFileMgr.h"

class WayPoint : public LinkedList<WayPoint> {
public:
    WayPoint() = default;
    explicit WayPoint(const LatLonPoint& p) : position(p) {}
    WayPoint(const WayPoint& other) : LinkedList<WayPoint>(), position(other.position) {}

    void Write(ByteWriter& w) const { position.Write(w); }
    void Read(ByteReader& r) { position.Read(r); }

    LatLonPoint position;
};

template <>
struct ListOfTraits<WayPoint> : ListOfDefaultTraits<WayPoint> {
    static constexpr std::size_t kMinRecordBytes = 8;
};

using WayPointList = ListOfFileMgr<WayPoint>;
