#pragma once
// Unit records read from fuzz bytes: their written form, the read-back check and the change record
// that may follow them in the input.
#include <string>

#include "Arena/Entities/Unit.h"
#include "FuzzTarget.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

template <class T>
std::string RecordBytes(T& thing)
{
    ByteWriter w;
    thing.Write(w);
    return w.Data();
}

/// What a unit read from fuzz bytes writes reads back whole.
inline void CheckUnitReadsBack(Unit& unit, const char* what)
{
    const std::string once = RecordBytes(unit);
    ByteReader back(once);
    auto again = IDListTraits<Unit>::ReadNew(back);
    FuzzCheck(again && back.Left() == 0, what);
}

/// The input left after the record is the unit's change record, played forward or back.
inline void PlayRemainingChanges(Unit& unit, ByteReader& r, bool forward)
{
    if (r.Left() == 0) return;
    unit.BindTracker(0);
    unit.PlaybackChanges(r, forward);
}

/// The clients' change write of a record that accepted fuzz input, every word marked for them: no
/// count may overflow its 16 bits.
template <class T>
void CheckClientDelta(T& record, MemberChangeTracker* part = nullptr)
{
    constexpr MemberChangeTracker::TrackSet kClients = 2;
    TreeListBase& node = record;
    node.BindTracker(kClients);
    for (std::uint32_t i = 0; i < node.Tracker().WordCount(); ++i) node.Tracker().MarkChanged(kClients, i);
    if (part)
        for (std::uint32_t i = 0; i < part->WordCount(); ++i) part->MarkChanged(kClients, i);
    ByteWriter w;
    node.WriteClientChanges(w, kClients);
    FuzzCheck(w.ok(), "a client change write fits its counts");
}
