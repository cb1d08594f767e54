// Weapon: its unit record in scenario and saved-game files (with the damage- and attack-model blocks)
// and its change record.
#include <string>

#include "Arena/Components/Weapon.h"

#include "Arena/Components/AttackModel.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/PlaneDamageModel.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "annex/AnnexWeapon.h"
#include "common/ReadChecks.h"
#include "common/ClientDelta.h"

namespace {

// Stores a weapon in three forms: a full record for files, a change record for replays and a
// change record per client. The full record is purely positional, so Read must take the fields in
// the order Write puts them, with version checks for those that older files lack or hold in
// another form. The two change forms carry just the members marked in the tracker and put the Unit
// part first. Adding a field to one side of a pair without the other shifts everything read after
// it.
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

bool PlayingReplay()
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback;
}

/// The saved or scenario file's version is at least v (the current form without a session).
bool FileAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= v;
}

/// Fields added over time: during a replay its version decides, otherwise the file's.
bool Present(const FormatVersion& replay, const FormatVersion& file)
{
    const Session* s = CurrentSession();
    if (!s) return true;
    return s->replayPlayback ? s->replayFileVersion >= replay : s->fileVersion >= file;
}

}  // namespace

// Writes the current layout without version checks. Read does not consume the leading 'W', so its
// caller must have taken that byte already.
void Weapon::Write(ByteWriter& w)
{
    w.u8('W');
    w.u32(legalTargets);
    w.u32(weaponType);
    warheads.Write(w);
    w.u16(targetId);
    w.u8(acquired);
    w.u16(candidateTargetId);
    w.u16(static_cast<std::uint16_t>(candidateSize.Get()));
    w.u16(shooterId);
    w.u16(directorId);
    w.u16(aircraftEntryId);
    w.u16(directorSensorId);
    passiveSonarSignature.Write(w);
    activeSonarSignature.Write(w);
    w.u8(surfaceHitNear);
    w.u8(surfaceHitFar);
    // These two ratings are signed: -1 goes out as 255, and Read casts it back through int8_t to
    // -1.
    w.u8(static_cast<std::uint8_t>(airToAirNear.Get()));
    w.u8(static_cast<std::uint8_t>(airToAirFar.Get()));
    w.u8(terminalTrajectory);
    w.f64(cruiseAltitude);
    w.u32(weaponFlags);
    w.u16(climbRate);
    w.u32(timeToGo);
    w.u32(static_cast<std::uint32_t>(launchHeading.Get()));
    w.u16(static_cast<std::uint16_t>(targetCategory));
    w.f64(orderedAltitude);
    w.f64(targetAltitude);
    WriteUnit(w);
    WritePlaneDamageModelBlock(*this, w);
    if (m_attackModel) {
        ModelStreamOut out(w);
        m_attackModel->Save(&out);
    } else {
        w.u32(0);  // no attack model
    }
}

bool Weapon::Read(ByteReader& r)
{
    legalTargets = r.u32();
    weaponType = r.u32();
    // Checked before the warhead list is emptied, so a record that is cut off here leaves the old
    // warheads in place.
    if (!r.ok()) return false;
    warheads.RemoveAll();
    if (!warheads.Read(r)) return false;
    targetId.SetRaw(r.u16());
    acquired.SetRaw(r.u8());
    candidateTargetId.SetRaw(r.u16());
    candidateSize.SetRaw(static_cast<std::int16_t>(r.u16()));
    const Session* s = CurrentSession();
    const bool spareByte = s && (s->replayPlayback ? s->replayFileVersion <= FormatVersion(1, 0, 10, 0)
                                                   : s->fileVersion < FormatVersion(3, 7, 1, 0));
    if (spareByte) r.u8();
    shooterId.SetRaw(r.u16());
    directorId.SetRaw(r.u16());
    aircraftEntryId.SetRaw(r.u16());
    directorSensorId.SetRaw(r.u16());
    passiveSonarSignature.Read(r);
    activeSonarSignature.Read(r);
    surfaceHitNear.SetRaw(r.u8());
    surfaceHitFar.SetRaw(r.u8());
    airToAirNear.SetRaw(static_cast<std::int8_t>(r.u8()));
    airToAirFar.SetRaw(static_cast<std::int8_t>(r.u8()));
    terminalTrajectory.SetRaw(r.u8());
    if (FileAtLeast(FormatVersion(3, 7, 1, 1))) cruiseAltitude.SetRaw(ReadAltitude(r, "weapon: cruise altitude"));
    else cruiseAltitude.SetRaw(r.i16() * 10.0);
    weaponFlags.SetRaw(r.u32());
    climbRate.SetRaw(r.u16());
    timeToGo.SetRaw(r.u32());
    // A heading of -1 means not set yet; UpdateMovement then takes the bearing of the next path
    // point more than 4 range units away.
    launchHeading.SetRaw(Present(FormatVersion(1, 0, 5, 0), FormatVersion(3, 7, 0, 0)) ? static_cast<std::int32_t>(r.u32())
                                                                                        : -1);
    // When the field is absent, targetCategory keeps the value it had before the read.
    if (Present(FormatVersion(1, 0, 14, 0), FormatVersion(3, 7, 2, 8))) targetCategory = r.u16();
    const bool commanded = Present(FormatVersion(1, 0, 8, 0), FormatVersion(3, 7, 0, 0));
    if (commanded) orderedAltitude.SetRaw(ReadAltitude(r, "weapon: ordered altitude"));
    const bool aimAltitude = FileAtLeast(FormatVersion(3, 10, 0, 7));
    if (aimAltitude) targetAltitude.SetRaw(ReadAltitude(r, "weapon: target altitude"));
    // The unit part must be in before the fallbacks below, since a missing ordered altitude is
    // replaced by the weapon's own altitude.
    if (!r.ok() || !ReadUnit(r)) return false;
    if (!commanded) orderedAltitude.SetRaw(altitude);
    if (!aimAltitude) {
        // If the target cannot be found at this moment, the aim altitude falls back to 0.0.
        const Unit* target = targetId ? FindUnit(targetId) : nullptr;
        targetAltitude.SetRaw(target ? target->altitude.Get() : 0.0);
    }

    if (!ReadPlaneDamageModelBlock(*this, r, "Weapon", FileAtLeast(FormatVersion(3, 8, 0, 1)))) return false;
    if (FileAtLeast(FormatVersion(3, 10, 0, 8))) {
        IAttackModel* model = nullptr;
        if (!ReadAttackModelBlock(*this, r, model)) return false;
        SetAttackModel(model);
    } else {
        SetAttackModel(nullptr);  // older files hold none, whatever the database names
    }

    // Write does not store the envelope that SetOrderedAltitude clamps to, so it is worked out
    // again here.
    double low = 0, high = 0;
    GetPerformanceRange(1, low, high);
    performanceLow.SetRaw(low);
    performanceHigh.SetRaw(high);
    // Older files lacked the direct- and area-attack bits: the class record has them.
    if (!FileAtLeast(FormatVersion(3, 9, 0, 1)))
        if (const AnnexWeapon* rec = ClassRecord())
            weaponFlags.SetRaw((weaponFlags & 0x3FFFFFFFu) | (rec->weaponFlags & 0xC0000000u));
    return r.ok();
}

// The numbers given here are the ones the change records test, so each field must keep the same
// number in all of them. Weapon fields not bound here, such as orderedAltitude and weaponFlags,
// are absent from the weapon part of those records.
void Weapon::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    Tracker().Reset(kWeaponMembers);
    lastDetectionTime.Bind(&Tracker(), mask, kMemberDetectionTime);
    targetId.Bind(&Tracker(), mask, kMemberTarget);
    acquired.Bind(&Tracker(), mask, kMemberAcquired);
    candidateTargetId.Bind(&Tracker(), mask, kMemberCandidate);
    candidateSize.Bind(&Tracker(), mask, kMemberCandidateSize);
    timeToGo.Bind(&Tracker(), mask, kMemberTimeToGo);
    launchHeading.Bind(&Tracker(), mask, kMemberLaunchHeading);
}

void Weapon::RecordChanges(ByteWriter& w)
{
    bool changed[kWeaponMembers] = {};
    // An attack model records its own change every frame; it alone knows what changed.
    if (m_attackModel) Tracker().MarkChanged(kReplay, kMemberAttackModel);
    // The marks are copied after the attack model is marked but before the base class writes its
    // part, so nothing that call does to the tracker can lose them.
    for (std::uint32_t m = kMemberDetectionTime; m < kWeaponMembers; ++m) changed[m] = Tracker().IsMemberChanged(kReplay, m);
    Unit::RecordChanges(w);
    if (changed[kMemberDetectionTime]) lastDetectionTime.WriteChange(w);
    if (changed[kMemberTarget]) targetId.WriteChange(w);
    if (changed[kMemberAcquired]) acquired.WriteChange(w);
    if (changed[kMemberCandidate]) candidateTargetId.WriteChange(w);
    if (changed[kMemberCandidateSize]) candidateSize.WriteChange(w);
    if (changed[kMemberAttackModel] && m_attackModel) {
        ModelStreamOut out(w);
        m_attackModel->Record(&out);
    }
    if (changed[kMemberTimeToGo]) timeToGo.WriteChange(w);
    if (changed[kMemberLaunchHeading]) launchHeading.WriteChange(w);
    // Clears the weapon's own members on the replay channel alone; the marks kept for clients are
    // a separate matter.
    Tracker().Clear(kReplay, kMemberDetectionTime, kMemberLaunchHeading);
}

int Weapon::PlaybackChanges(ByteReader& r, bool forward)
{
    // The base returns k, the shift between the current member numbers and those in the record:
    // with k = -1, member 40 is looked up at 39.
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    const auto received = [&](std::uint32_t m) {
        const int index = static_cast<int>(m) + k;
        // A negative index is refused before the cast, which would turn it into a huge unsigned
        // number.
        return index >= 0 && Tracker().IsReceived(static_cast<std::uint32_t>(index));
    };
    if (received(kMemberDetectionTime)) lastDetectionTime.ReadChange(r, forward);
    if (received(kMemberTarget)) targetId.ReadChange(r, forward);
    if (received(kMemberAcquired)) acquired.ReadChange(r, forward);
    if (received(kMemberCandidate)) candidateTargetId.ReadChange(r, forward);
    if (received(kMemberCandidateSize)) candidateSize.ReadChange(r, forward);
    if (received(kMemberAttackModel)) {
        const Session* s = CurrentSession();
        if (m_attackModel) {
            ModelStreamIn in(r);
            m_attackModel->Playback(&in, forward);
        } else if (PlayingReplay() && s->replayFileVersion < FormatVersion(1, 0, 9, 0)) {
            r.u8();
        } else {
            // The attack model's record is its own; with no model its length is unknown.
            r.Fail("Playback fatal error, missing weapon attack model");
            return k;
        }
    }
    if (received(kMemberTimeToGo)) timeToGo.ReadChange(r, forward);
    if (received(kMemberLaunchHeading)) launchHeading.ReadChange(r, forward);
    // The received marks sit at the shifted numbers, so the range to clear is shifted too.
    Tracker().Clear(kReplay, static_cast<int>(kMemberDetectionTime) + k, static_cast<int>(kMemberLaunchHeading) + k);
    return k;
}

// ---- per-client change write ----

template <class Io>
void Weapon::ClientMembers(Io& io)
{
    // One list serves both the writer and the reader, which keeps the order of members the same on
    // both sides.
    io.Value(kMemberDetectionTime, lastDetectionTime);
    io.Value(kMemberTarget, targetId);
    io.Value(kMemberAcquired, acquired);
    io.Value(kMemberCandidate, candidateTargetId);
    io.Value(kMemberCandidateSize, candidateSize);
    // Word 43 (the attack model) carries nothing.
    io.Value(kMemberTimeToGo, timeToGo);
    io.Value(kMemberLaunchHeading, launchHeading);
}

void Weapon::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, Tracker(), mask);
    ClientMembers(io);
    io.Clear(kMemberDetectionTime, kMemberLaunchHeading);
}

void Weapon::ReadClientChanges(ByteReader& r)
{
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, Tracker());
    ClientMembers(io);
}
