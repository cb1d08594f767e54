/*
 * Moves one member's planning figures through byte streams in three forms: the full record, the
 * replay delta and the per-client delta. Both deltas rest on m_tracker, where BindTracker ties
 * each figure to its member number. Marks in the tracker decide which values go out, and playback
 * takes just those flagged as received. Each reader must therefore take the fields in exactly its
 * writer's order.
 */
#include "Arena/Entities/AssetRec.h"

#include "common/ClientDelta.h"

namespace {
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
}

void AssetRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.i16(sonarDepth);  // stored before the weapon count
    w.u16(weaponCount);
}

bool AssetRec::Read(ByteReader& r)
{
    // Everything is read into locals first, so a record cut short returns false and leaves the
    // object untouched. A full one takes 2 + 3 + 2 + 2 = 9 bytes.
    const std::uint16_t unit = r.u16();
    const std::uint8_t air = r.u8(), surface = r.u8(), sub = r.u8();
    const std::int16_t depth = r.i16();
    const std::uint16_t weapons = r.u16();
    if (!r.ok()) return false;
    SetId(unit);
    airThreat.SetRaw(air);
    surfaceThreat.SetRaw(surface);
    subThreat.SetRaw(sub);
    sonarDepth.SetRaw(depth);
    weaponCount.SetRaw(weapons);
    return true;
}

void AssetRec::BindTracker(TrackSet mask)
{
    TreeListBase::BindTracker(mask);
    // The replay channel survives only where the session records it.
    m_tracker.Clear(mask);
    m_tracker.Reset(kMembers);
    airThreat.Bind(&m_tracker, mask, kAirThreat);
    surfaceThreat.Bind(&m_tracker, mask, kSurfaceThreat);
    subThreat.Bind(&m_tracker, mask, kSubThreat);
    weaponCount.Bind(&m_tracker, mask, kWeaponCount);
    sonarDepth.Bind(&m_tracker, mask, kSonarDepth);
}

void AssetRec::Record(ByteWriter& w)
{
    // The changed bits go first because Playback needs them to know which values follow. Sonar
    // depth (4) precedes weapon count (3), so reordering these tests by member number would break
    // Playback unless it changes too.
    m_tracker.WriteChangedBits(w, kReplay);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kAirThreat)) airThreat.WriteChange(w);
    if (changed(kSurfaceThreat)) surfaceThreat.WriteChange(w);
    if (changed(kSubThreat)) subThreat.WriteChange(w);
    if (changed(kSonarDepth)) sonarDepth.WriteChange(w);
    if (changed(kWeaponCount)) weaponCount.WriteChange(w);
    // Only the replay marks are cleared; WriteClientChanges clears those of its own mask.
    m_tracker.Clear(kReplay, 0, kMembers - 1);
}

int AssetRec::Playback(ByteReader& r, bool forward)
{
    if (!m_tracker.ReadChangedBits(r)) return 0;
    auto received = [&](std::uint32_t m) { return m_tracker.IsReceived(m); };
    if (received(kAirThreat)) airThreat.ReadChange(r, forward);
    if (received(kSurfaceThreat)) surfaceThreat.ReadChange(r, forward);
    if (received(kSubThreat)) subThreat.ReadChange(r, forward);
    if (received(kSonarDepth)) sonarDepth.ReadChange(r, forward);
    if (received(kWeaponCount)) weaponCount.ReadChange(r, forward);
    m_tracker.Clear(kReplay, 0, kMembers - 1);
    return 0;
}

// ---- per-client change write ----

template <class Io>
void ClientAssetMembers(Io& io, AssetRec& a)
{
    // Reader and writer both run this one list, which keeps their field order identical.
    io.Value(AssetRec::kAirThreat, a.airThreat);
    io.Value(AssetRec::kSurfaceThreat, a.surfaceThreat);
    io.Value(AssetRec::kSubThreat, a.subThreat);
    io.Value(AssetRec::kSonarDepth, a.sonarDepth);
    io.Value(AssetRec::kWeaponCount, a.weaponCount);
}

void AssetRec::ReadClientChanges(ByteReader& r)
{
    ClientDeltaReader io(r, m_tracker);
    if (!io.Bitmap()) return;
    ClientAssetMembers(io, *this);
}

void AssetRec::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    ClientDeltaWriter io(w, m_tracker, mask);
    io.Bitmap();
    ClientAssetMembers(io, *this);
    io.Clear(0, kMembers - 1);
}
