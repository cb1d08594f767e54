/*
 * Holds the arithmetic of a threat axis and its three serial forms: the full record, the replay
 * changes and the per-client changes. Both change forms send a bitmap of marked members followed
 * by just those values, so the member numbers bound in SetChangeTracking tie writers and readers
 * together. Binding has to come before changes can be tracked.
 */
#include "Arena/Formation/Axis.h"

#include <cstdlib>

#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
}

std::int32_t CircularBearingDifference(std::int32_t a, std::int32_t b)
{
    // Widened to 64 bits because the difference of two 32-bit bearings can overflow. For 350 and
    // 10 degrees the difference is 340, more than half a circle, so the result is 20.
    std::int64_t d = std::llabs(static_cast<std::int64_t>(a) - b) % kFullCircle;
    if (d > kFullCircle / 2) d = kFullCircle - d;
    return static_cast<std::int32_t>(d);
}

// The edges belong to the sector, and one that crosses north needs no special case.
bool Axis::InSector(std::int32_t b) const { return CircularBearingDifference(b, bearing) <= halfWidth; }

void Axis::Write(ByteWriter& w) const
{
    w.i32(bearing);
    w.i32(halfWidth);
    w.u8(mode);
    w.u16(contactId);
    w.u16(weight);
    w.u16(value);
    w.u8(fixed);
}

bool Axis::Read(ByteReader& r)
{
    // All values are read before any is stored, so a truncated record leaves the axis unchanged.
    // The order must match Write.
    const std::int32_t b = r.i32();
    const std::int32_t h = r.i32();
    const std::uint8_t m = r.u8();
    const std::uint16_t c = r.u16();
    const std::uint16_t wgt = r.u16();
    const std::uint16_t v = r.u16();
    const std::uint8_t f = r.u8();
    if (!r.ok()) return false;
    bearing.SetRaw(b);
    halfWidth.SetRaw(h);
    mode.SetRaw(m);
    contactId.SetRaw(c);
    weight.SetRaw(wgt);
    value.SetRaw(v);
    fixed.SetRaw(f);
    return true;
}

void Axis::SetChangeTracking(MemberChangeTracker* parent, MemberChangeTracker::TrackSet mask, std::uint32_t index)
{
    m_tracker.SetParent(parent, mask, index);
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    // These numbers are the bit positions used by the functions below; renumbering one means
    // changing it everywhere.
    bearing.Bind(&m_tracker, mask, 0);
    halfWidth.Bind(&m_tracker, mask, 1);
    mode.Bind(&m_tracker, mask, 2);
    contactId.Bind(&m_tracker, mask, 3);
    weight.Bind(&m_tracker, mask, 4);
    value.Bind(&m_tracker, mask, 5);
    fixed.Bind(&m_tracker, mask, 6);
}

void Axis::WriteChanges(ByteWriter& w)
{
    // The bitmap goes first because the reader needs it to know which values follow.
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(0)) bearing.WriteChange(w);
    if (changed(1)) halfWidth.WriteChange(w);
    if (changed(2)) mode.WriteChange(w);
    if (changed(3)) contactId.WriteChange(w);
    if (changed(4)) weight.WriteChange(w);
    if (changed(5)) value.WriteChange(w);
    if (changed(6)) fixed.WriteChange(w);
    // Cleared so that the next call writes only later changes.
    m_tracker.Clear(kReplay);
}

void Axis::PlaybackChanges(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return;
    if (m_tracker.IsReceived(0)) bearing.ReadChange(r, forward);
    if (m_tracker.IsReceived(1)) halfWidth.ReadChange(r, forward);
    if (m_tracker.IsReceived(2)) mode.ReadChange(r, forward);
    if (m_tracker.IsReceived(3)) contactId.ReadChange(r, forward);
    if (m_tracker.IsReceived(4)) weight.ReadChange(r, forward);
    if (m_tracker.IsReceived(5)) value.ReadChange(r, forward);
    if (m_tracker.IsReceived(6)) fixed.ReadChange(r, forward);
    // Drops replay marks left by the playback, so they are not written out again as new changes.
    m_tracker.Clear(kReplay);
}

// ---- per-client change write ----

template <class Io>
void Axis::ClientMembers(Io& io)
{
    // Writer and reader share this one list, which keeps their order the same.
    io.Value(0, bearing);
    io.Value(1, halfWidth);
    io.Value(2, mode);
    io.Value(3, contactId);
    io.Value(4, weight);
    io.Value(5, value);
    io.Value(6, fixed);
}

void Axis::WriteClientChanges(ByteWriter& w, MemberChangeTracker::TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    io.Clear();
}

void Axis::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    // Without a bitmap no values follow, and the axis stays as it is.
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
