#pragma once
// A point of a unit's path: a full position with the order events that are released into the event
// queue when the unit reaches it (speed and altitude changes, station keeping, the next mission step).
// A point belongs to the chain it is in; the holder of the chain owns every point of it, and deleting
// a point deletes its events.
#include <cstdint>

#include "Arena/Entities/Position.h"
#include "Event/GameEvent.h"
#include "common/LinkedList.h"
#include "common/ListOf.h"
#include "common/ListOfFileMgr.h"

class WayPoint;

class PathPoint : public LinkedList<PathPoint>, public Q7Position {
public:
    /// Invalid location, altitude 0, no neighbours, no events.
    PathPoint();
    /// A copy of `other`'s location, projection and altitude with clones of its events (those that can
    /// be copied); a default point for null.
    explicit PathPoint(const PathPoint* other);
    /// Builds a whole chain from a waypoint chain: this point takes `first`'s location (altitude 0) and
    /// is linked after `previous` when given; each following waypoint becomes a point after it.
    PathPoint(const WayPoint& first, PathPoint* previous);
    ~PathPoint() override;

    /// Two tracked members: the position (its own tracker hangs under member 0, recording in the same
    /// mode) and the event list. The list sets the new flags itself.
    void ResetTracking(TrackSet mask) override;

    /// Appends the event (null: nothing) and marks the list changed.
    void AddEvent(GameEvent* event);
    /// The unit reached the point: every event leaves the list, is told so and is scheduled.
    void TriggerEvents();
    /// Readdresses every event to the unit.
    void SetEventsUnit(std::uint16_t unitId);

    /// A copy of the whole chain that holds `point`, from its first point on (events cloned); returns the
    /// copy of `point` itself. Null for null.
    static PathPoint* CopyPath(const PathPoint* point);
    /// Deletes every point of the holder's chain, from the chain's first point; clears the holder.
    static void DeletePath(PathPoint*& holder);

    /// The position record, then the event list.
    void Write(ByteWriter& w) const;
    /// False (reader failed) on a damaged record or events nested more than kMaxNesting deep.
    bool Read(ByteReader& r);

    /// Path points inside events inside path points: deeper nesting is refused when read.
    static constexpr int kMaxNesting = 8;

    ListOf<GameEvent> events;

private:
    static constexpr std::uint32_t kPositionMember = 0;
    static constexpr std::uint32_t kEventsMember = 1;

    void MarkEventsChanged();
    /// A point built after `previous` records as it does (nothing when it does not record).
    void RecordLike(PathPoint& previous);
    void CopyPositionOf(const PathPoint& other);

    TrackSet m_trackMode = 0;  // the mode of the last set-up, for points built after this one
};

template <>
struct ListOfTraits<PathPoint> : ListOfDefaultTraits<PathPoint> {
    static constexpr std::size_t kMinRecordBytes = 27;
    static bool ReadRecord(PathPoint& e, ByteReader& r) { return e.Read(r); }
};

/// Whether a position is a legal place for a unit of that movement type (see Navigate::IsLegalPoint;
/// movement type 0, the base unit's, takes any valid position); a point is never inside or outside a
/// zone crossing, so side and threat mask change nothing.
bool IsLegalPoint(int movementType, const LatLonPoint& position, std::uint16_t sideId, std::uint32_t threatMask);
