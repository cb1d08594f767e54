/*
 * Runs the victory check for no particular unit, then moves its own time to the next recurrence of
 * the 60-second interval.
 */
#include "scenario/VictoryTimerEvent.h"

#include "Event/TimeControlEvents.h"
#include "scenario/VictoryHooks.h"

bool VictoryTimerEvent::HandleEvent()
{
    CheckVictoryConditions(static_cast<Unit*>(nullptr));
    time = NextRecurrence(time, kInterval_s);
    return true;
}

void VictoryTimerEvent::Read(ByteReader& r, const FormatVersion&) { time = r.u32(); }

void VictoryTimerEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u32(time);
}
