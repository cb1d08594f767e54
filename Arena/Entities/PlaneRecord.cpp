// Plane: its unit record with the damage-model block, and its change record.
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Session.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "common/VcrPlayback.h"
#include "common/GameErrors.h"
#include "platform/Guid.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {

constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

// Without a session there is no file version to go by; `present` tells the callers, and both then
// assume the current layout.
FormatVersion SessionFileVersion(bool& present)
{
    const Session* s = CurrentSession();
    present = s != nullptr;
    return s ? s->fileVersion : FormatVersion();
}

bool AtLeast(const FormatVersion& v)
{
    bool present = false;
    const FormatVersion f = SessionFileVersion(present);
    return !present || f >= v;
}

}  // namespace

void Plane::Write(ByteWriter& w)
{
    // Read must take these fields in exactly this order, but it starts after the letter, which its
    // caller has to have consumed.
    w.u8('P');
    w.u16(databaseId);
    w.u16(loadoutId);
    w.u32(planeFlags);
    w.u16(homeBaseId);
    w.u32(ordnanceClasses);
    w.u16(climbRate);
    w.f64(orderedAltitude);
    WriteUnit(w);
    WritePlaneDamageModelBlock(*this, w);
}

bool Plane::Read(ByteReader& r)
{
    bool present = false;
    const FormatVersion v = SessionFileVersion(present);
    databaseId.SetRaw(r.u16());
    loadoutId.SetRaw(r.u16());
    planeFlags.SetRaw(r.u32());
    homeBaseId.SetRaw(r.u16());
    ordnanceClasses.SetRaw(r.u32());
    // Looked up before the climb rate is settled, since the oldest files do not store one and take
    // it from this record.
    planeRecord = FindAnnexPlane(databaseId);
    if (!present || v >= FormatVersion(3, 10, 0, 12)) {
        climbRate.SetRaw(r.u16());
    } else if (v >= FormatVersion(2, 1, 3, 0)) {
        climbRate.SetRaw(r.u8());
    } else {
        const std::uint16_t rate = planeRecord ? planeRecord->climbRate_mps : 0;
        climbRate.SetRaw(rate ? rate : 100);
    }
    const Session* s = CurrentSession();
    // `s` is only followed when a session is present, because `!present` ends the test first. A
    // replay can carry the field even if the session version is older than 3.7.
    const bool stored = !present || v >= FormatVersion(3, 7, 0, 0) ||
                        (s->replayPlayback && s->replayFileVersion >= FormatVersion(1, 0, 8, 0));
    if (!stored) orderedAltitude.SetRaw(kNoOrderedAltitude);
    else if (!present || (v > FormatVersion(3, 9, 0, 2) && v != FormatVersion(3, 10, 0, 0))) orderedAltitude.SetRaw(ReadAltitude(r, "aircraft: ordered altitude"));
    else orderedAltitude.SetRaw(r.i16());
    if (!r.ok() || !ReadUnit(r)) return false;
    if (!CreateDamageModel(r)) return false;

    CreateSignatureExtension();
    // A negative order is replaced by the aircraft's own altitude, so this has to follow ReadUnit.
    if (orderedAltitude < 0) orderedAltitude.SetRaw(altitude);
    if (CanHover())
        for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) p->canHover = 1;
    fuelFiguresStale = true;
    ComputeCruiseFigures();
    ComputeReturnFigures();
    // The qualified name calls Unit's version directly, even where Plane overrides it.
    Unit::SetSpeed(speed, altitude, false);
    return r.ok();
}

bool Plane::CreateDamageModel(ByteReader& r)
{
    return ReadPlaneDamageModelBlock(*this, r, "Plane", AtLeast(FormatVersion(3, 8, 0, 1)));
}

void Plane::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    // The tracker is reset between the base binding and the binding of the plane's two members, so
    // these bind to it in its reset state.
    Tracker().Reset(kPlaneMembers);
    ordnanceClasses.Bind(&Tracker(), mask, kMemberOrdnance);
    homeBaseId.Bind(&Tracker(), mask, kMemberHomeBase);
}

void Plane::RecordChanges(ByteWriter& w)
{
    // Both marks are taken before the base call, so nothing that call does to the tracker can
    // change what is written below.
    const bool home = Tracker().IsMemberChanged(kReplay, kMemberHomeBase);
    const bool ordnance = Tracker().IsMemberChanged(kReplay, kMemberOrdnance);
    Unit::RecordChanges(w);
    // Home base goes before ordnance; PlaybackChanges reads them back in the same order.
    if (home) homeBaseId.WriteChange(w);
    if (ordnance) ordnanceClasses.WriteChange(w);
    Tracker().Clear(kReplay, kMemberOrdnance, kMemberHomeBase);
}

int Plane::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    // The base call returns a shift for the member numbers: with k = -1, a member numbered 40 is
    // looked up at 39. The clearing below uses the same shift.
    const auto index = [k](std::uint32_t m) { return static_cast<std::uint32_t>(static_cast<int>(m) + k); };
    if (Tracker().IsReceived(index(kMemberHomeBase))) homeBaseId.ReadChange(r, forward);
    if (Tracker().IsReceived(index(kMemberOrdnance))) ordnanceClasses.ReadChange(r, forward);
    Tracker().Clear(kReplay, static_cast<int>(index(kMemberOrdnance)), static_cast<int>(index(kMemberHomeBase)));
    return k;
}

// ---- per-client change write ----

template <class Io>
void Plane::ClientMembers(Io& io)
{
    // Writer and reader both run through this one list, which keeps their member order the same. A
    // new member belongs here and inside the range that WriteClientChanges clears.
    io.Value(kMemberHomeBase, homeBaseId);
    io.Value(kMemberOrdnance, ordnanceClasses);
}

void Plane::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, Tracker(), mask);
    ClientMembers(io);
    io.Clear(kMemberOrdnance, kMemberHomeBase);
}

void Plane::ReadClientChanges(ByteReader& r)
{
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, Tracker());
    ClientMembers(io);
}
