#pragma once
// Least form of a point of a unit's path: a position with the order events that run when the unit
// reaches it. The navigation subsystem grows it (the planner's acceptance, triggering, way points).
#include <cstdint>

#include "Arena/Entities/Position.h"
#include "Event/GameEvent.h"
#include "common/LinkedList.h"
#include "common/ListOf.h"
#include "common/ListOfFileMgr.h"

class PathPoint : public LinkedList<PathPoint>, public Q7Position {
public:
    PathPoint() = default;
    ~PathPoint() override;

    /// A copy of the whole chain from `first` (positions and the events that can be copied); null for null.
    static PathPoint* CopyPath(const PathPoint* first);
    /// Deletes the whole chain of `first`.
    static void DeletePath(PathPoint* first);

    /// The position record, then the event list.
    void Write(ByteWriter& w) const;
    bool Read(ByteReader& r);

    ListOf<GameEvent> events;
};

template <>
struct ListOfTraits<PathPoint> : ListOfDefaultTraits<PathPoint> {
    static constexpr std::size_t kMinRecordBytes = 27;
    static bool ReadRecord(PathPoint& e, ByteReader& r) { return e.Read(r); }
};

/// Whether a position is a legal place for a unit of that navigation domain (least form: always).
bool IsLegalPoint(int domain, const LatLonPoint& position, std::uint16_t sideId, std::uint32_t threatMask);
