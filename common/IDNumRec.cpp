/*
 * Moves a tracked 16-bit number through its stream forms: the full record with the id, the replay
 * change pair, and the bare value sent to clients. BindTracker ties the number to slot 0 of a
 * one-slot tracker.
 */
#include "common/IDNumRec.h"
#include "common/ClientDelta.h"

void IDNumRec::Record(ByteWriter& w)
{
    number.WriteChange(w);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel, 0, 0);
}

int IDNumRec::Playback(ByteReader& r, bool forward)
{
    number.ReadChange(r, forward);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel, 0, 0);
    return 0;
}

void IDNumRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(1);
    number.Bind(&m_tracker, mask, 0);
}

void IDNumRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u16(number);
}

bool IDNumRec::Read(ByteReader& r)
{
    // Both fields are taken before either is stored, so a short stream leaves the record
    // unchanged.
    const std::uint16_t id = r.u16(), n = r.u16();
    if (!r.ok()) return false;
    SetId(id);
    number.SetRaw(n);
    return true;
}

// ---- per-client change write ----

void IDNumRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    // No bitmap: the number alone, always.
    w.u16(number);
    m_tracker.Clear(mask, 0, 0);
}

void IDNumRec::ReadClientChanges(ByteReader& r)
{
    const std::uint16_t n = r.u16();
    if (r.ok()) number.Set(n);
}
