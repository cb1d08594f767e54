/*
 * Stores jamming levels by band and carries them through three streams: full records, replay
 * changes and per-client changes. The change streams send a bitmap first and then the marked
 * members, so writer and reader must visit members in the same order. BindTracker gives members
 * the indices that both change streams rely on.
 */
#include "sensors/ECMRec.h"

#include <algorithm>

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "common/VcrPlayback.h"
#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;

// Replays count as new enough whatever their version; without a session only VCR playback does.
bool ReadsSince(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    if (!s) return IsVcrPlayback();
    return s->replayPlayback || s->fileVersion >= v;
}
}  // namespace

bool ECMRec::StreamHasJammerId() { return ReadsSince(FormatVersion(3, 10, 0, 28)); }

// The mask clears bits 24 to 28. Removing a band still stores the low level, but CollectLevels
// skips it because its bandMask bit is gone.
void ECMRec::SetLevel(std::uint32_t mask, std::int16_t level)
{
    mask &= 0xE0FFFFFFu;
    if (level < -32766) bandMask = bandMask & ~mask;
    else bandMask.SetBits(mask);
    for (int i = 0; i < kLevels; ++i)
        if (mask & (1u << i)) levels[i] = level;
}

// The caller must supply kLevels entries already filled with a floor value; bands outside either
// mask are left as they were.
void ECMRec::CollectLevels(std::uint32_t mask, std::int32_t* out) const
{
    const std::uint32_t both = mask & bandMask & kJammableBands;
    for (int i = 0; i < kLevels; ++i)
        if (both & (1u << i)) out[i] = std::max<std::int32_t>(out[i], levels[i]);
}

void ECMRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    m_tracker.Reset(kMembers);
    // Level i is member i, which is why the named members start at 24.
    for (int i = 0; i < kLevels; ++i) levels[i].Bind(&m_tracker, mask, i);
    bandMask.Bind(&m_tracker, mask, kBandMask);
    extraValue.Bind(&m_tracker, mask, kExtraValue);
    jammerId.Bind(&m_tracker, mask, kJammerId);
}

void ECMRec::Record(ByteWriter& w)
{
    m_tracker.WriteChangedBits(w, kReplay);
    for (int i = 0; i < kLevels; ++i)
        if (m_tracker.IsMemberChanged(kReplay, i)) levels[i].WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kBandMask)) bandMask.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kExtraValue)) extraValue.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kJammerId)) jammerId.WriteChange(w);
    // Cleared last, since the bits select what is written above.
    m_tracker.Clear(kReplay);
}

// Returns 0 whether or not anything changed.
int ECMRec::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    for (int i = 0; i < kLevels; ++i)
        if (m_tracker.IsReceived(i)) levels[i].ReadChange(r, forward);
    if (m_tracker.IsReceived(kBandMask)) bandMask.ReadChange(r, forward);
    if (m_tracker.IsReceived(kExtraValue)) extraValue.ReadChange(r, forward);
    if (m_tracker.IsReceived(kJammerId)) jammerId.ReadChange(r, forward);
    m_tracker.Clear(kReplay);
    return 0;
}

void ECMRec::Write(ByteWriter& w) const
{
    for (const auto& l : levels) w.i16(l);
    w.u32(bandMask);
    w.u16(extraValue);
    w.u32(jammerId);
}

// Reads into locals first, so a short stream leaves the record untouched. The oldest form takes 48
// + 4 = 52 bytes; a missing jammer id becomes 0, which DropUnkeyedJammingRecords looks for.
bool ECMRec::Read(ByteReader& r)
{
    std::array<std::int16_t, kLevels> read{};
    for (auto& l : read) l = r.i16();
    const std::uint32_t mask = r.u32();
    const std::uint16_t extra = ReadsSince(FormatVersion(3, 5, 14, 0)) ? r.u16() : 0;
    const std::uint32_t jammer = StreamHasJammerId() ? r.u32() : 0;
    if (!r.ok()) return false;
    for (int i = 0; i < kLevels; ++i) levels[i].SetRaw(read[i]);
    bandMask.SetRaw(mask);
    extraValue.SetRaw(extra);
    jammerId.SetRaw(jammer);
    return true;
}

// ---- per-client change write ----

template <class Io>
void ECMRec::ClientMembers(Io& io)
{
    // Shared by writer and reader, which keeps their member order identical.
    for (int i = 0; i < kLevels; ++i) io.Value(static_cast<std::uint32_t>(i), levels[i]);
    io.Value(kBandMask, bandMask);
    io.Value(kExtraValue, extraValue);
    io.Value(kJammerId, jammerId);
}

void ECMRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientMembers(io);
    // Must come after the members, which are chosen by the bits it clears.
    io.Clear();
}

void ECMRec::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientMembers(io);
}
