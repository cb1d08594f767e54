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
