#pragma once
// The session's path planner: the queue of route requests. Each Step runs one search state of the
// request at the head of the queue and rotates it to the tail, so requests are planned in turn; the
// world's tick runs a slice of steps at the start of its movement phase (Arena::PlannerSlice). A
// finished request goes back to the game inside a ReturnPathEvent. The queue is saved with the
// game (u16 count, then each request's queued form).
#include <cstdint>

#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/FormatVersion.h"
#include "common/ListOfFileMgr.h"
#include "navigation/Nav_Path.h"

class Navigator {
public:
    virtual ~Navigator() = default;

    /// Takes the request. True when it is answered at once (direct leg, or refused: mode 0) and not
    /// queued; the caller then hands it back. False: it is queued, with the first obstruction of the
    /// straight leg appended as a third waypoint.
    bool Submit(Nav_Path* request);
    /// One state of the head request; a finished one leaves the queue for the game, the others go to
    /// the tail. True when the queue was empty.
    virtual bool Step();
    /// Unlinks and deletes every queued request of the unit.
    void CancelUnitRequests(std::uint16_t unitId);

    virtual bool Write(ByteWriter& w);
    /// Appends the requests read (in the current session's file version), then sets or clears every
    /// unit's planning marks by whether a queued request carries its id. A damaged block queues
    /// nothing and fails the reader.
    virtual bool Read(ByteReader& r);
    bool Read(ByteReader& r, const FormatVersion& fileVersion);

    ListOfFileMgr<Nav_Path>& Queue() { return m_queue; }
    /// The request handled last; null when the queue is empty.
    Nav_Path* Current() const { return m_current; }
    /// Steps run (tests and diagnostics).
    std::uint32_t Steps() const { return m_steps; }

private:
    ListOfFileMgr<Nav_Path> m_queue;
    Nav_Path* m_current = nullptr;  // borrowed: a queued request or null
    std::uint32_t m_steps = 0;
};

/// The current session's navigator, or null.
Navigator* CurrentNavigator();
