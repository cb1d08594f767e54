#include "Arena/Entities/Vessel.h"

#include <algorithm>
#include <mutex>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Session.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

std::mutex& SinkLock()
{
    static std::mutex m;
    return m;
}
Vessel::SpeedOrderSink& Sink()
{
    static Vessel::SpeedOrderSink sink;
    return sink;
}
}  // namespace

Vessel::Vessel(std::uint16_t id, char letter) : Unit(id, letter) {}

bool Vessel::FileAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || s->fileVersion >= v;
}

bool Vessel::ReplayPlayback()
{
    const Session* s = CurrentSession();
    return s && s->replayPlayback;
}

bool Vessel::StreamAtLeast(const FormatVersion& v)
{
    const Session* s = CurrentSession();
    return !s || !s->replayPlayback || s->replayFileVersion >= v;
}

void Vessel::SetSpeedOrderSink(SpeedOrderSink sink)
{
    std::lock_guard hold(SinkLock());
    Sink() = std::move(sink);
}

// ---- speed damage ----

std::uint16_t Vessel::GetDamageSpeedLimit()
{
    std::uint32_t top = 0;
    for (int s = 3; s >= 0 && top == 0; --s) top = Unit::GetMaxSpeedAtAltitude(s, altitude, true);
    return LimitForHits(top, speedHits);
}

std::uint16_t Vessel::LimitForHits(std::uint32_t top, std::int32_t hits)
{
    switch (hits) {
    case 0: return static_cast<std::uint16_t>(top);
    case 1: return static_cast<std::uint16_t>(((top + 1) * 3) / 4);
    case 2: return static_cast<std::uint16_t>((top + 1) / 2);
    case 3: return static_cast<std::uint16_t>((top + 3) / 4);
    case 4: return static_cast<std::uint16_t>((top + 9) / 10);
    default: return 0;  // five or more hits (or a damaged count): the hull cannot move
    }
}

std::uint16_t Vessel::SetSpeed(std::uint16_t v, double x, bool refresh)
{
    return Unit::SetSpeed(std::min(v, GetDamageSpeedLimit()), x, refresh);
}

std::uint16_t Vessel::GetMaxSpeedAtAltitude(int setting, double x, bool)
{
    return std::min(GetDamageSpeedLimit(), Unit::GetMaxSpeedAtAltitude(setting, x, true));
}

void Vessel::ApplySpeedHit(bool hit)
{
    if (hit) {
        speedHits = static_cast<std::int16_t>(speedHits + 1);
        SpeedOrderSink sink;
        {
            std::lock_guard hold(SinkLock());
            sink = Sink();
        }
        if (sink) sink(*this, speed);
        else SetSpeed(speed, altitude, true);
    } else if (speedHits > 0) {
        // A repair never takes the count below 0 (a sound hull would get limit 0 at -1).
        speedHits = static_cast<std::int16_t>(speedHits - 1);
    }
    // Group speed limits follow once groups exist (the group's member-limit and detach steps).
}

// ---- noise ----

void Vessel::UpdateNoiseLevels()
{
    const std::int32_t v = speed;
    std::int32_t radiated = 0;
    if (v > 5) {
        radiated = v <= 8 ? v - 5 : static_cast<std::int32_t>((v - 8) * 1.5 + 3);
        radiated += GetRadiatedNoiseIncrement();
    }
    radiatedNoise = static_cast<std::int16_t>(radiated);
    interferenceLevel = static_cast<std::uint16_t>(v > 6 ? (v - 6) / 2 : 0);
    selfNoiseLevel = static_cast<std::uint16_t>(static_cast<std::int32_t>(GetNoiseSignature(1) * 60 / 100) +
                                                GetSelfNoiseIncrement());
    selfNoiseLevelAlt = static_cast<std::uint16_t>(v > 7 ? 2 * v + 62 : 76);
}

int Vessel::AspectOfBearing(std::int32_t bearing)
{
    constexpr std::int64_t kFull = 360LL * kDegree;
    std::int64_t b = bearing % kFull;
    if (b < 0) b += kFull;
    if (b > kFull / 2) b = kFull - b;  // 350 degrees is 10 off the bow, not astern
    if (b <= 11059199) return 0;
    if (b < 33177601) return 1;
    return 2;
}

std::int16_t Vessel::GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    if (QuerySignatureExtension(4, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    return GetNoiseSignature(AspectOfBearing(bearing));
}

std::uint16_t Vessel::NoiseClassOf(std::int32_t n)
{
    if (n <= 75) return 75;
    if (n < 90) return 89;
    if (n < 100) return 99;
    if (n < 110) return 109;
    return 119;
}

std::uint16_t Vessel::GetNoiseClass() { return NoiseClassOf(GetNoiseSignatureAt(180 * kDegree, 0)); }

// ---- change tracking ----

void Vessel::BindTracker(TrackSet mask)
{
    Unit::BindTracker(mask);
    m_tracker.Reset(kVesselMembers);
    speedHits.Bind(&m_tracker, mask, kSpeedHits);
    interferenceLevel.Bind(&m_tracker, mask, kInterference);
    selfNoiseLevel.Bind(&m_tracker, mask, kSelfNoise);
    selfNoiseLevelAlt.Bind(&m_tracker, mask, kSelfNoiseAlt);
}

void Vessel::RecordChanges(ByteWriter& w)
{
    Unit::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return m_tracker.IsMemberChanged(kReplay, m); };
    if (changed(kSpeedHits)) speedHits.WriteChange(w);
    if (changed(kInterference)) interferenceLevel.WriteChange(w);
    if (changed(kSelfNoise)) selfNoiseLevel.WriteChange(w);
    if (changed(kSelfNoiseAlt)) selfNoiseLevelAlt.WriteChange(w);
    m_tracker.Clear(kReplay, kSpeedHits, kSelfNoiseAlt);
}

int Vessel::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    auto received = [&](int index) { return index >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(index)); };
    if (received(kSpeedHits + k)) speedHits.ReadChange(r, forward);
    if (received(kUnusedMember + k)) {
        r.i16();
        r.i16();
    }
    int shift = k;
    if (FileAtLeast(FormatVersion(3, 10, 0, 0))) {
        if (received(kInterference + k)) interferenceLevel.ReadChange(r, forward);
        if (received(kSelfNoise + k)) selfNoiseLevel.ReadChange(r, forward);
        if (received(kSelfNoiseAlt + k)) selfNoiseLevelAlt.ReadChange(r, forward);
    } else {
        shift = k - 3;
    }
    const int first = static_cast<int>(kSpeedHits) + k;
    const int last = static_cast<int>(kSelfNoiseAlt) + shift;
    if (first >= 0 && last >= first) m_tracker.Clear(kReplay, first, last);
    return shift;
}

// ---- record ----

void Vessel::WriteVessel(ByteWriter& w)
{
    w.u32(generalArmour);
    w.u32(engineeringArmour);
    w.u32(bridgeArmour);
    if (damageModel) {
        ModelStreamOut out(w);
        damageModel->Save(&out);
    } else {
        for (int i = 0; i < 4; ++i) w.u32(0);  // category 0 with an empty model
    }
    passiveSonarSignature.Write(w);
    activeSonarSignature.Write(w);
    w.i16(speedHits);
    WriteUnit(w);
}

bool Vessel::ReadVessel(ByteReader& r)
{
    generalArmour = r.u32();
    engineeringArmour = r.u32();
    bridgeArmour = r.u32();
    if (!r.ok() || !CreateDamageModel(r)) return false;
    CreateSignatureExtension();
    passiveSonarSignature.Read(r);
    activeSonarSignature.Read(r);
    if (FileAtLeast(FormatVersion(3, 7, 0, 0)) || ReplayPlayback()) speedHits.SetRaw(r.i16());
    if (!r.ok()) return false;
    return ReadUnit(r);
}

// ---- builder steps ----

void Vessel::SetCommRanges()
{
    maxCommRange = LargestCommRange(comms, false);
    maxCommRangeFree = LargestCommRange(comms, true);
}

void Vessel::MarkFuelAvailability()
{
    for (FuelStorage* f = fuelStorages.First(); f; f = f->Next()) {
        if (f->amount == 0) continue;
        for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) {
            p->MarkFuelAvailable(f->fuelKind);
            if (p->primaryKind == engine::kNuclear) flags2 = flags2 | kFlags2Nuclear;
        }
    }
}
