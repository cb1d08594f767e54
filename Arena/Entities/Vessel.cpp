/*
 * Keeps a sea unit's speed, noise and evasion in step with its damage, and moves that state
 * through saved records, the replay stream and client updates. The hit count in speedHits drives
 * the speed side: GetDamageSpeedLimit turns it into a cap, and both SetSpeed and
 * GetMaxSpeedAtAltitude apply that cap, so a rebuild or an evasion run also stays within it. Each
 * stream method calls its Unit counterpart first, except the record pair, which puts the Unit part
 * last. Reader and writer must keep the same field order. Equipment is built from database lists,
 * and comm ranges and fuel flags are derived only after those lists are filled.
 */
#include "Arena/Entities/Vessel.h"
#include "Arena/Entities/PlaneDamageModel.h"

#include <algorithm>
#include <mutex>

#include "Arena/CurrentSession.h"
#include "Arena/Entities/EquipmentBuilders.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/MissionEvents.h"
#include "Math/NavMath.h"
#include "navigation/PathOrders.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "navigation/PathOrderEvents.h"
#include "scenario/VictoryHooks.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "common/ClientDelta.h"

namespace {
constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;

// The mutex and the sink are function-local statics, so each is constructed on first use and a
// sink can be installed even during another file's static initialisation.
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

// Only a running replay can make this false, because then the replay file's version decides. With
// no session, or with a session that is not playing back, the current stream form is assumed.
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
    // Takes the first non-zero top speed going down from setting 3 to 0. The call must stay
    // qualified with Unit::, since the override in this class calls back into this method and
    // would recurse without end.
    std::uint32_t top = 0;
    for (int s = 3; s >= 0 && top == 0; --s) top = Unit::GetMaxSpeedAtAltitude(s, altitude, true);
    return LimitForHits(top, speedHits);
}

// With a top speed of 30, one hit gives 31 * 3 / 4 = 23, two give 31 / 2 = 15, three give 33 / 4 =
// 8 and four give 39 / 10 = 3. The added constants make the integer division round up. A negative
// count lands in the default case and gives 0.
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

// The last argument is ignored: the base is asked with true whatever the caller passes. The damage
// cap then applies to every setting, so callers need not apply it again.
std::uint16_t Vessel::GetMaxSpeedAtAltitude(int setting, double x, bool)
{
    return std::min(GetDamageSpeedLimit(), Unit::GetMaxSpeedAtAltitude(setting, x, true));
}

// The count goes up before the speed order is issued, so the lower limit is already in force when
// the order is handled. A repair issues no order for the vessel itself; it only raises the limit
// for later orders. The group is adjusted in both cases.
void Vessel::ApplySpeedHit(bool hit)
{
    if (hit) {
        speedHits = static_cast<std::int16_t>(speedHits + 1);
        SpeedOrderSink sink;
        {
            // The sink is copied under the lock and called after the lock is released. Calling it
            // while holding this non-recursive mutex would deadlock if the sink installed another
            // one.
            std::lock_guard hold(SinkLock());
            sink = Sink();
        }
        if (sink) sink(*this, speed);
        else ScheduleEvent(new SetSpeedEvent(GetId(), speed));  // the new limit takes effect at once
    } else if (speedHits > 0) {
        // A repair never takes the count below 0 (a sound hull would get limit 0 at -1).
        speedHits = static_cast<std::int16_t>(speedHits - 1);
    }
    // A group id of 0 means no group, and the cast also gives null when the id belongs to some
    // other kind of unit.
    auto* group = groupId ? dynamic_cast<Group*>(FindUnit(groupId)) : nullptr;
    if (!group || group->GroupType() == 0) return;
    // A crippled ship drops out; otherwise the group's speeds allow for it.
    if (speedHits < 4) group->LimitSettingSpeedsByMember(GetId());
    else group->RemoveMember(GetId());
    group->SetSpeed(static_cast<std::uint16_t>(group->speed + group->speedReduction), 0.0, true);
}

void Vessel::OnDestroyed()
{
    CheckVictoryConditions(*this);
    const std::string text = std::string(GetDataBlockLabel()) + " " + name + ResourceLoader::Load(ResourceLoader::kMessageBase + 0x223);
    ShowStaffAlert(text, networkId, sideId, 0, 16, 'S');
}

bool Vessel::EvadeThreat(Unit* threat)
{
    constexpr std::int64_t kCircle = 88473600, kQuarter = kCircle / 4, kHalf = kCircle / 2;
    Network* net = threat ? FindNetwork(networkId) : nullptr;
    const Contact* c = net ? net->FindContact(threat->GetId()) : nullptr;
    // The decision rests on what the vessel's network knows, not on the threat's true position:
    // without a network, a contact for the threat or the signature bit, nothing is changed.
    if (!c || !(c->signatureFlags & 0x4000)) return false;
    RangeBearing rb;
    NavMath::RangeAndBearing(location, c->location, rb);
    std::int64_t turn;
    if (c->detectionFlags & 0x2) {
        // The contact's course is in whole degrees and is scaled to angle units before the bearing
        // is subtracted. The remainder keeps the sign of the dividend, so one correction by a full
        // circle is enough to bring it within -180 to 180 degrees. Course 10 and bearing 350 give
        // -340, which becomes 20.
        std::int64_t d = (std::int64_t{c->course} * 245760 - rb.bearing) % kCircle;
        if (d > kHalf) d -= kCircle;
        if (d < -kHalf) d += kCircle;
        // A threat crossing ahead is dodged to the side; one coming on is run from.
        turn = (d >= kQuarter || d <= -kQuarter) ? (d < 0 ? kQuarter : -kQuarter) : kHalf;
    } else {
        // Without detection bit 0x2 the contact's course is not used, and the side is a coin toss
        // from the world's generator.
        turn = RandomRoll(2) == 0 ? kQuarter : -kQuarter;
    }
    // The top speed at setting 3 is normally enough. If the vessel already goes that fast, the
    // other settings down to -1 are searched for something higher. All these values are already
    // capped by the speed damage.
    std::uint16_t escape = GetMaxSpeedAtAltitude(3, altitude, true);
    if (speed >= escape)
        for (int s = 3; s >= -1; --s) escape = std::max(escape, GetMaxSpeedAtAltitude(s, altitude, true));
    // Tries the chosen turn first and then the opposite direction. With bearing 350 and a turn of
    // +90 the first course is 80 degrees and the second 260. Adding a full circle before the last
    // remainder keeps the angle from going negative.
    for (const std::int64_t side : {std::int64_t{0}, kHalf}) {
        auto* point = new PathPoint();
        LatLonPoint away;
        NavMath::PointAtRangeBearing(20480, away, location, static_cast<std::int32_t>(((rb.bearing + turn + side) % kCircle + kCircle) % kCircle));
        point->SetLocation(away);
        point->AddEvent(new MissionManeuverEvent(GetId()));
        // The present speed is stored on the escape point so that the higher speed ordered for the
        // run does not carry on past it. A stopped vessel gets no such event.
        if (speed != 0) point->AddEvent(new SetSpeedEvent(GetId(), speed));
        // A copy of the present path is chained behind the escape point, so the real path stays
        // untouched until the new one has passed the check. A refused path is deleted and the next
        // try builds a fresh one.
        if (PathPoint* rest = GetUnitPathCopy(*this)) LinkedList<PathPoint>::AppendChain(rest, point);
        if (CheckUnitPath(*this, point)) {
            SetUnitPath(point, GetId());
            ScheduleEvent(new SetSpeedEvent(GetId(), escape));
            return true;
        }
        PathPoint::DeletePath(point);
    }
    return false;
}

// ---- noise ----

void Vessel::UpdateNoiseLevels()
{
    // Radiated noise is 0 up to speed 5, where the class increment is not added either, then rises
    // by 1 per unit of speed to 3 at 8, and by 1.5 beyond: speed 10 gives 6 plus the increment.
    // Interference at speed 10 is (10 - 6) / 2 = 2. The results are stored, so they follow a speed
    // change only when this runs again.
    const std::int32_t v = speed;
    std::int32_t radiated = 0;
    if (v > 5) {
        radiated = v <= 8 ? v - 5 : static_cast<std::int32_t>((v - 8) * 1.5 + 3);
        radiated += GetRadiatedNoiseIncrement();
    }
    radiatedNoise = static_cast<std::int16_t>(radiated);
    interferenceLevel = static_cast<std::uint16_t>(v > 6 ? (v - 6) / 2 : 0);
    // Sixty percent of the beam signature, truncated, plus the class increment: 99 gives 59 before
    // the increment.
    selfNoiseLevel = static_cast<std::uint16_t>(static_cast<std::int32_t>(GetNoiseSignature(1) * 60 / 100) +
                                                GetSelfNoiseIncrement());
    // Both branches meet at 76 for speed 7, so there is no jump; speed 10 gives 82.
    selfNoiseLevelAlt = static_cast<std::uint16_t>(v > 7 ? 2 * v + 62 : 76);
}

int Vessel::AspectOfBearing(std::int32_t bearing)
{
    constexpr std::int64_t kFull = 360LL * kDegree;
    std::int64_t b = bearing % kFull;
    if (b < 0) b += kFull;
    if (b > kFull / 2) b = kFull - b;  // 350 degrees is 10 off the bow, not astern
    // The limits are 45 and 135 degrees in angle units. Below 45 is bow, 45 to 135 with both ends
    // included is beam, and anything beyond is stern. A bearing of -10 degrees becomes 350, folds
    // to 10 and counts as bow.
    if (b <= 11059199) return 0;
    if (b < 33177601) return 1;
    return 2;
}

// The extension is asked in whole degrees, truncated toward zero. Only if it has no answer does
// the three-aspect signature decide, and then elevation plays no part. That fallback goes through
// the virtual GetNoiseSignature, so a class can replace it.
std::int16_t Vessel::GetNoiseSignatureAt(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    if (QuerySignatureExtension(4, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    return GetNoiseSignature(AspectOfBearing(bearing));
}

// Works like the noise lookup but with query code 5, and its fallback reads the stored active
// signature directly instead of through a virtual method.
std::int16_t Vessel::GetActiveSonarSignature(std::int32_t bearing, std::int32_t elevation)
{
    double value = 0;
    if (QuerySignatureExtension(5, elevation / kDegree, bearing / kDegree, value)) return static_cast<std::int16_t>(value);
    return Aspect(activeSonarSignature, AspectOfBearing(bearing));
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
    // The index bound to each field here must be the one used for it in RecordChanges,
    // PlaybackChanges and ClientMembers. Index 39 has no field behind it.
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
    // Clears the whole range, unused index included, once the values are written, so the next
    // record holds only later changes.
    m_tracker.Clear(kReplay, kSpeedHits, kSelfNoiseAlt);
}

// The value from the base is an offset between this build's member indices and those in the
// stream, and it is added to every index tested here. The return value is the offset for the
// members of a class built on this one.
int Vessel::PlaybackChanges(ByteReader& r, bool forward)
{
    const int k = Unit::PlaybackChanges(r, forward);
    if (!r.ok()) return k;
    auto received = [&](int index) { return index >= 0 && m_tracker.IsReceived(static_cast<std::uint32_t>(index)); };
    if (received(kSpeedHits + k)) speedHits.ReadChange(r, forward);
    // RecordChanges never writes this member, but a stream that has it carries two 16-bit values.
    // They must be consumed, or every later field would be read from the wrong place.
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
        // Streams of files before 3.10 lack the three noise members, so everything after them sits
        // three places lower. With k = 0 the range cleared below is 38 to 39, and a following
        // member 43 is looked up at 40.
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
    // This order is the file format and must match ReadVessel. The hit count is always written,
    // while the reader expects it only from 3.7 on or in a replay.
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
    // Older files have no hit count at this place. Reading one anyway would shift the whole unit
    // record that follows, so the field keeps the value it had.
    if (FileAtLeast(FormatVersion(3, 7, 0, 0)) || ReplayPlayback()) speedHits.SetRaw(r.i16());
    if (!r.ok()) return false;
    return ReadUnit(r);
}

// ---- builder steps ----

void Vessel::RebuildVessel(bool refresh)
{
    // Name and emission state are taken before the build and put back after it, because the build
    // fills the vessel from its database record. Magazines are not emptied with the other lists,
    // and the speed hits are left alone, so damage outlasts the rebuild.
    const std::string kept = KeptName();
    const EmissionState emitting = SaveEmissionState();
    // A client's network membership is the server's to change.
    if (sensing::GetBuild() != sensing::Build::Client) LeaveNetwork();
    propulsion.RemoveAll();
    sensors.RemoveAll();
    mounts.RemoveAll();
    comms.RemoveAll();
    fuelStorages.RemoveAll();
    BuildFromDatabase(databaseId);
    name = kept;
    RestoreEmissionState(emitting);
    // Comes last so that the old speed is limited again by what the new equipment and the existing
    // damage allow.
    speed = SetSpeed(speed, altitude, refresh);
}

void Vessel::BuildEquipment(const AnnexIdList& plants, const AnnexArcList& sensorIds, const AnnexArcList& mountIds,
                            const AnnexIdList& commIds, const AnnexIdList& fuel, const AnnexIdList& magazineIds)
{
    // Comms must be built before their ranges are taken, and both propulsion and fuel before
    // availability is marked.
    BuildPropulsion(propulsion, plants);
    BuildPlatformSensors(sensors, sensorIds, this);
    BuildMounts(mounts, mountIds, this);
    BuildComms(comms, commIds);
    SetCommRanges();
    BuildFuelStorages(fuelStorages, fuel);
    if (magazines.Count() == 0) BuildMagazines(magazines, magazineIds);  // a rebuild keeps fired magazines
    MarkFuelAvailability();
}

bool Vessel::ReadDamageModelBlock(ByteReader& r, VesselDamageModel::Kind kind, const char* className, std::uint32_t armour)
{
    // The old model goes first, so a read that fails before a new one is installed leaves the
    // vessel without a model rather than with a stale one.
    SetDamageModel(nullptr);
    if (!FileAtLeast(FormatVersion(3, 8, 0, 1))) {
        const std::int16_t c = r.i16();
        const std::int16_t rest = r.i16();
        if (!r.ok()) return false;
        const auto cap = static_cast<std::uint32_t>(std::max<std::int16_t>(c, 0));
        // The old form stores capacity and what is left, while the model wants damage taken: 100
        // and 30 give 70. A remainder above the capacity gives 0 damage, and a negative capacity
        // counts as 0.
        const std::int32_t dmg = std::clamp<std::int32_t>(c - rest, 0, static_cast<std::int32_t>(cap));
        SetDamageModel(VesselDamageModel::Make(kind, static_cast<IUnitInfo*>(this), cap, static_cast<std::uint32_t>(dmg), armour));
        return true;
    }
    const std::uint32_t category = r.u32();
    if (!r.ok()) return false;
    if (category == 1) {
        // An external model; one that cannot be had gives way to the class's built-in model.
        return ReadExternalDamageModelBlock(*this, r, className, [this, kind, armour]() -> IDamageModel* {
            auto* model = VesselDamageModel::Make(kind, static_cast<IUnitInfo*>(this), 0, 0, armour);
            model->Init(static_cast<IUnitInfo*>(this), ModelRandomGen());
            return model;
        });
    }
    if (category != 0) {
        r.Fail(std::string("Unknown Model Category in ") + className + "::CreateDamageModel, " + className + " = " + name +
               ", ID = " + std::to_string(GetId()) + ", cateogry value = " + std::to_string(category) + "\n");
        return false;
    }
    auto* model = VesselDamageModel::Make(kind, static_cast<IUnitInfo*>(this), 0, 0, armour);
    ModelStreamIn in(r);
    model->Load(&in);
    // The model is installed even if the stream ran out during Load, so the vessel holds it in
    // either case; the return value tells the caller about the failure.
    SetDamageModel(model);
    return r.ok();
}

void Vessel::SetCommRanges()
{
    maxCommRange = LargestCommRange(comms, false);
    maxCommRangeFree = LargestCommRange(comms, true);
}

void Vessel::MarkFuelAvailability()
{
    for (FuelStorage* f = fuelStorages.First(); f; f = f->Next()) {
        // An empty storage is skipped entirely. The nuclear flag is set inside this loop too, so
        // it needs at least one storage with fuel in it, and nothing here clears it again.
        if (f->amount == 0) continue;
        for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) {
            p->MarkFuelAvailable(f->fuelKind);
            if (p->primaryKind == engine::kNuclear) flags2 = flags2 | kFlags2Nuclear;
        }
    }
}

// ---- status ----

void Vessel::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    r.Set(UnitStatusInfo::kClass, typeCode.substr(0, 31));
    static constexpr std::uint32_t kThrottle[4] = {0x7B01EF, 0x7B019B, 0x7B019C, 0x7B01F0};
    const Propulsion* e = CurrentPropulsion();
    // A stopped plant (setting off) reads as stopped: "No Engine" is for a ship without a propulsion entry.
    const int setting = e ? std::max<int>(e->setting.Get(), 0) : -1;
    r.Set(UnitStatusInfo::kSpeed, std::to_string(speed.Get()) + " " + ResourceLoader::Load(setting >= 0 && setting < 4 ? kThrottle[setting] : 0x7B01EE));
    r.Set(UnitStatusInfo::kDamage, std::to_string(GetDamageLevel()) + ResourceLoader::Load(0x7B0224));
    const std::int32_t endurance = GetEndurance();
    // An endurance of exactly -1 has its own text; any other negative value is shown as zero time.
    r.Set(UnitStatusInfo::kFuel, endurance == -1 ? ResourceLoader::Load(0x7B020E) : StatusTimeText(static_cast<std::uint32_t>(std::max(endurance, 0))));
    r.Set(UnitStatusInfo::kActiveComm, std::to_string(maxCommRange.Get()));
    r.Set(UnitStatusInfo::kPassiveComm, std::to_string(maxCommRangeFree.Get()));
}

// ---- per-client change write ----

template <class Io>
void Vessel::ClientMembers(Io& io)
{
    // One list serves both the writer and the reader, so the two cannot drift apart in order or
    // index. A new tracked member has to be added here and in BindTracker.
    io.Value(kSpeedHits, speedHits);
    io.Value(kInterference, interferenceLevel);
    io.Value(kSelfNoise, selfNoiseLevel);
    io.Value(kSelfNoiseAlt, selfNoiseLevelAlt);
}

void Vessel::WriteClientChanges(ByteWriter& w, TrackSet mask)
{
    Unit::WriteClientChanges(w, mask);
    ClientDeltaWriter io(w, m_tracker, mask);
    ClientMembers(io);
    // Runs after the members are written, so these changes are not sent to the same clients again.
    io.Clear(kSpeedHits, kSelfNoiseAlt);
}

void Vessel::ReadClientChanges(ByteReader& r)
{
    Unit::ReadClientChanges(r);
    ClientDeltaReader io(r, m_tracker);
    ClientMembers(io);
}
