/*
 * Carries one posture through a full record, a replay change record and per-client changes, where
 * the two change forms share a one-member tracker set up by BindTracker and index 0 must mean
 * posture_ for writer and reader alike.
 */
#include "scenario/PostureElement.h"
#include "common/ClientDelta.h"

void PostureElement::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u8(posture_);
}

bool PostureElement::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint8_t p = r.u8();
    // Checked before either value is stored, so a truncated record leaves the element as it was.
    if (!r.ok()) return false;
    SetId(id);
    posture_.SetRaw(p);
    return true;
}

void PostureElement::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(1);
    posture_.Bind(&m_tracker, mask, 0);
}

void PostureElement::Record(ByteWriter& w)
{
    // The bits go first because Playback uses them to decide whether a posture change follows.
    m_tracker.WriteChangedBits(w, MemberChangeTracker::kReplayChannel);
    if (m_tracker.IsMemberChanged(MemberChangeTracker::kReplayChannel, 0)) posture_.WriteChange(w);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
}

int PostureElement::Playback(ByteReader& r, bool forward)
{
    if (m_tracker.ReadChangedBits(r) && m_tracker.IsReceived(0)) posture_.ReadChange(r, forward);
    m_tracker.Clear(MemberChangeTracker::kReplayChannel);
    return 0;
}

// ---- per-client change write ----

template <class Io>
void PostureElement::ClientMembers(Io& io)
{
    io.Value(0, posture_);
}

void PostureElement::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void PostureElement::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
