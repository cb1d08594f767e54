/*
 * Derives what a platform can do from its equipment lists and carries its state through three
 * streams. Sensors and mounts are boiled down to stored sums (emission levels, sensor ranges,
 * weapon rings) that later queries read, so a change of equipment has to be followed by
 * SensorsChanged or SetAllWeaponDisplayRings. The saved record, the replay change stream and the
 * per-client delta each have a write and a read that visit the members in one fixed order; a
 * member added to one side must be added at the same place on the other. SetChangeTracking binds
 * the members to the change tracker before changes can be recorded.
 */
#include "Arena/Entities/Platform.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Arena/CurrentSession.h"
#include "Arena/ReplayRecorder.h"
#include "Arena/Session.h"
#include "common/ClientDelta.h"
#include "Math/NavMath.h"
#include "common/GameErrors.h"

namespace {

/// The fuel list's whole form, as a change record carries it.
std::string FuelBytes(ListOfFileMgr<FuelStorage>& tanks)
{
    // Holding the tanks as bytes gives RecordChanges an earlier state it can put into a record as
    // it is, with no second list of tanks to keep alive.
    ByteWriter w;
    tanks.Write(w);
    return w.Data();
}

/// Recordings from this version carry the tanks before a frame beside those after it.
const FormatVersion kFuelBeforeAndAfter{1, 0, 22, 0};

constexpr std::uint32_t kReplay = MemberChangeTracker::kReplayChannel;
// The u16 members in change-record order (the group id before the network link).
constexpr std::array<std::uint32_t, 7> kWordMembers = {Platform::kPropulsionId, Platform::kPrimaryFuel,
                                                       Platform::kSecondaryFuel, Platform::kSpeed, Platform::kNetwork,
                                                       Platform::kGroup, Platform::kNetworkLink};
}  // namespace

// Returned by reference so that playback can set the flag and a reader can both test and clear it.
// Being thread_local, a flag set on one thread is not seen on another.
bool& PathsChanged()
{
    static thread_local bool changed = false;
    return changed;
}

Platform::Platform()
{
    DefaultEyeSensor();  // made with the first platform
}

Platform::~Platform() = default;

// Lets record and playback loop over kWordMembers instead of naming the fields. The default branch
// serves kNetworkLink, but it would also catch a number that is not a word member, so a new entry
// in kWordMembers needs its own case here.
Datatype<std::uint16_t>& Platform::WordMember(std::uint32_t m)
{
    switch (m) {
    case kPropulsionId: return propulsionId;
    case kPrimaryFuel: return primaryFuelIndex;
    case kSecondaryFuel: return secondaryFuelIndex;
    case kSpeed: return speed;
    case kNetwork: return networkId;
    case kGroup: return groupId;
    default: return networkLinkUnitId;
    }
}

std::int32_t Platform::BearingTo(const Q7Position& p) const
{
    const std::int32_t range = NavMath::GreatCircleRange(p.location, location);
    // Ranges count 4096 to the nautical mile, so 0x3c000 (245760) is 60 * 4096. The range found
    // for this test is handed on to GreatCircleBearing below.
    if (range < 0x3c000) {
        RangeBearing rb;
        NavMath::FlatRangeBearing(rb, location, p.location);
        return rb.bearing;
    }
    return NavMath::GreatCircleBearing(p.location, location, range);
}

// Walks the list from its head, so index 0 is the first storage and an index past the end gives
// null. The primary and secondary fuel indexes are such positions: removing or reordering storages
// changes which tank they mean.
FuelStorage* Platform::FuelStorageAt(std::uint16_t index)
{
    FuelStorage* s = fuelStorages.First();
    for (std::uint16_t i = 0; s && i < index; ++i) s = s->Next();
    return s;
}

// The owner is a plain pointer that a stream cannot carry, so it is set again once the lists have
// been filled. ReadPlatform calls this when both lists are in, and playback calls it after the
// mounts.
void Platform::SetOwners()
{
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->owner = this;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) m->owner = this;
}

void Platform::GetPerformanceRange(int setting, double& lowest, double& highest) const
{
    // The limits start inverted. With a setting out of range, no propulsion or no band with a
    // speed they stay so, and a caller can tell "no envelope" by lowest being greater than
    // highest. Bands of 0 to 500 and 500 to 3000 with speeds give 0 and 3000.
    lowest = std::numeric_limits<double>::max();
    highest = std::numeric_limits<double>::lowest();
    if (setting < 0 || setting >= Propulsion::kSettings) return;
    for (const Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) {
        for (int b = 0; b < Propulsion::kBands; ++b) {
            const PropulsionBand& band = p->Band(setting, b);
            // A band without a speed at this setting must not widen the envelope.
            if (band.bandSpeed == 0) continue;
            lowest = std::min<double>(lowest, band.minAltitude);
            highest = std::max<double>(highest, band.maxAltitude);
        }
    }
}

// Takes, per band bit, the strongest signal among the active sensors, counting search and
// illumination apart. Two active sensors searching on bit 3 with signals 40 and 55 leave 55 in
// emissionLevel[3] and bit 3 set. Levels start at 0, so a signal that is negative as a signed word
// counts as none.
void Platform::UpdateEmissionLevels()
{
    emittingBands = 0;
    for (int k = 0; k < 32; ++k) {
        const std::uint32_t bit = 1u << k;
        std::int16_t level = 0;
        for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
            if (s->state != Sensor::kActive) continue;
            if (s->primaryEnabled && (s->searchFrequency & bit))
                level = std::max(level, static_cast<std::int16_t>(s->searchSignal));
            if (s->IlluminationEnabled() && (s->illuminateFrequency & bit))
                level = std::max(level, static_cast<std::int16_t>(s->illuminateSignal));
        }
        // Keeps the rule that a bit of emittingBands is set exactly when its level is not 0;
        // GetMaxEmissionLevel uses the mask to skip silent bands.
        if (level != 0) emittingBands.SetBits(bit);
        emissionLevel[k] = level;
    }
}

// Reads the stored levels and not the sensors, so the answer is as fresh as the last
// UpdateEmissionLevels. Gives 0 when no band of the mask is emitting.
std::int16_t Platform::GetMaxEmissionLevel(std::uint32_t mask) const
{
    std::int16_t best = 0;
    for (int k = 0; k < 32; ++k)
        if ((mask & emittingBands & (1u << k)) != 0) best = std::max<std::int16_t>(best, emissionLevel[k]);
    return best;
}

// Asks the sensors directly instead of using the stored levels. Ids are appended to what the
// vector already holds, so one vector can gather over several calls.
void Platform::CollectActiveEmitters(std::vector<std::uint16_t>& ids, std::uint32_t mask, std::int16_t minimum) const
{
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        if (s->state != Sensor::kActive) continue;
        // Band and strength are tested together for each kind of emission: a weak search signal
        // inside the mask does not qualify through a strong illumination signal outside it.
        const bool primary = (s->searchFrequency & mask) && static_cast<std::int16_t>(s->searchSignal) >= minimum;
        const bool secondary = s->IlluminationEnabled() && (s->illuminateFrequency & mask) &&
                               static_cast<std::int16_t>(s->illuminateSignal) >= minimum;
        if ((primary || secondary) && std::find(ids.begin(), ids.end(), s->GetId()) == ids.end()) ids.push_back(s->GetId());
    }
}

void Platform::SensorsChanged()
{
    UpdateNoiseLevels();
    // One refresh serves the three summaries: nothing a summary writes feeds a sensor's range.
    RefreshSensorRanges();
    // Class 8 has to come after class 1: both store passiveSonarRange, and the later call decides
    // its value. Class 6 fills the same air fields as 2 and 4.
    for (std::uint32_t c : {6u, 1u, 8u}) SummarizeSensors(c);
    UpdateEmissionLevels();
}

void Platform::RefreshSensorRanges()
{
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) s->RefreshRange();
}

// Refreshes the ranges first because the summary only reads them. A call for class 1 or 8 also
// replaces passiveSonarRange with the value for that class.
void Platform::UpdateSensorSummary(std::uint32_t c)
{
    RefreshSensorRanges();
    SummarizeSensors(c);
}

void Platform::SummarizeSensors(std::uint32_t c)
{
    // Starting range0 from the default eye sensor gives a platform without sensors the range of
    // the eye. The other three sums start at 0 and need a real sensor.
    std::uint16_t range0 = DefaultEyeSensor().GetCapabilityValue(c, 0), range1 = 0, detect = 0, passive = 0;
    bool transmitting = false;
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        range1 = std::max(range1, s->GetCapabilityValue(c, 1));
        range0 = std::max(range0, s->GetCapabilityValue(c, 0));
        detect = std::max(detect, s->GetRangeFor(c));
        if (s->GetSensorType() == 4) passive = std::max(passive, s->GetRangeFor(c));
        if (s->GetSensorType() == 5) transmitting = true;
    }
    // One type 5 sensor is enough to drop the passive range. A type 4 sensor reaching 12 gives
    // passive 12; with a type 5 sensor added passive becomes 0, while detect still takes the
    // longest of both.
    if (transmitting) passive = 0;
    // The class picks the group of fields to store. The air group has no passive sonar range, and
    // a class outside these groups stores nothing.
    if (c == 1) {
        surfaceDetectionRange = detect;
        passiveSonarRange = passive;
        surfaceRange = range0;
        surfaceRangeAlt = range1;
    } else if (c == 2 || c == 4 || c == 6) {
        airDetectionRange = detect;
        airRange = range0;
        airRangeAlt = range1;
    } else if (c == 8) {
        subsurfaceDetectionRange = detect;
        passiveSonarRange = passive;
        subsurfaceRange = range0;
        subsurfaceRangeAlt = range1;
    }
}

void Platform::SetWeaponDisplayRing(std::uint32_t type)
{
    std::uint16_t longest = 0;
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) longest = std::max(longest, m->GetMaxRange(type, 0));
    // Rings are kept in tens, rounded up so that a short remainder is not lost: a longest range of
    // 123 gives ring 13, which GetWeaponRange turns back into 130.
    const auto ring = static_cast<std::uint16_t>((longest + 9) / 10);
    switch (type) {
    case 1: surfaceRing = ring; break;
    case 2: submarineRing = ring; break;
    case 4: aircraftRing = ring; break;
    case 8: missileRing = ring; break;
    default: RaiseFatalError("Invalid target type in SetWeaponDisplayRing(" + std::to_string(type) + ")");
    }
}

void Platform::SetAllWeaponDisplayRings()
{
    for (std::uint32_t t : {2u, 4u, 8u, 1u}) SetWeaponDisplayRing(t);
}

// Bit 0x10 is dropped before the type is matched, so 0x14 is answered as 4. Types with a ring, and
// 0x800 and 0x2000 which share one, return the stored ring times 10: that value is rounded up,
// ignores the flag and is as old as the last SetWeaponDisplayRing. The remaining types are
// measured on the mounts, exactly and with the flag.
std::uint16_t Platform::GetWeaponRange(std::uint32_t type, int flag) const
{
    const std::uint32_t t = type & ~0x10u;
    switch (t) {
    case 1: return static_cast<std::uint16_t>(surfaceRing * 10);
    case 2: case 0x800: return static_cast<std::uint16_t>(submarineRing * 10);
    case 4: case 0x2000: return static_cast<std::uint16_t>(aircraftRing * 10);
    case 8: return static_cast<std::uint16_t>(missileRing * 10);
    default: break;
    }
    std::uint16_t longest = 0;
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) longest = std::max(longest, m->GetMaxRange(t, flag));
    return longest;
}

std::uint16_t Platform::GetMinWeaponRange(std::uint32_t type) const
{
    // The start value is also the answer for a platform without mounts, so a caller has to read
    // 65535 as "no weapon" and not as a distance.
    std::uint16_t shortest = 65535;
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m))
        shortest = std::min(shortest, m->GetMinRange(type & ~0x10u));
    return shortest;
}

// Counts on the mounts and leaves the magazines out. Unlike the range queries it passes the type
// on with bit 0x10 still in it.
std::uint16_t Platform::CountWeapons(std::uint32_t type) const
{
    std::uint32_t n = 0;
    for (const Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) n += m->CountWeapons(1, type);
    return static_cast<std::uint16_t>(n);
}

std::uint16_t Platform::GetMaxSensorRange(std::uint32_t type) const
{
    const std::uint32_t t = type & ~0x10u;
    // Folds the target types into the three sensor classes: 2, 0x800 and 0x1000 become 8; 4, 8 and
    // 0x2000 become 2; the rest become 1. Note that target type 8 goes to class 2, not to class 8.
    const std::uint32_t c = (t == 2 || t == 0x800 || t == 0x1000) ? 8 : (t == 4 || t == 8 || t == 0x2000) ? 2 : 1;
    std::uint16_t result = DefaultEyeSensor().GetCapabilityValue(c, 0);
    for (const Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        // The two tests are independent, so one sensor can offer both its capability value and its
        // detection range. The ranges are taken as they stand, without a refresh here.
        if (s->capabilities & 0x180) result = std::max(result, s->GetCapabilityValue(c, 0));
        switch (s->typeCode) {
        case 4: case 5: case 11: case 12: case 13: case 14: case 15:
            result = std::max(result, s->GetRangeFor(c));
            break;
        default: break;
        }
    }
    return result;
}

// Finds out what the sonars would reach in the wanted state by trying it: each type 4 or 5 sensor
// is switched, measured and put back. This is why the method is not const although it answers a
// question.
std::uint16_t Platform::GetMaxSonarRange(bool active)
{
    std::uint16_t best = 0;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const std::uint16_t type = s->GetSensorType();
        if (type != 4 && type != 5) continue;
        const std::uint8_t saved = s->state;
        const std::uint8_t wanted = active ? Sensor::kActive : Sensor::kPassive;
        s->SetState(wanted);
        // SetState may leave the sensor in another state; then its range would not be that of the
        // wanted mode and is not counted.
        if (s->state == wanted) best = std::max(best, s->GetRangeFor(9));
        s->state = saved;
    }
    return best;
}

// Returns 0 without a current propulsion entry and -1 for a nuclear plant, whose endurance is not
// bound to the tanks. Callers must test for -1 before using the result as a time. Storages whose
// fuel the primary engine cannot burn are passed over.
std::int32_t Platform::GetEndurance()
{
    const Propulsion* p = CurrentPropulsion();
    if (!p) return 0;
    if (p->primaryKind == engine::kNuclear) return -1;
    const std::uint32_t rate = p->PrimaryFuelUse(60, altitude);
    std::uint32_t total = 0;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (!Propulsion::BurnsFuel(p->primaryKind, s->fuelKind)) continue;
        std::uint32_t held = FuelStorage::SubUnitsPerUnit(s->fuelKind) * s->amount + s->fraction;
        // The use is asked for a span of 60, so the result is in the unit of that span. The
        // division is done per storage and rounds down each time: two storages of 100 sub-units at
        // a rate of 70 give 85 + 85 = 170, where one division of the sum would give 171.
        if (rate != 0) held = held * 60 / rate;
        total += held;
    }
    return static_cast<std::int32_t>(total);
}

// Weighs the storages by size, whatever their fuel: 30 of 40 and 10 of 60 give 40 percent. Partial
// units in fraction are left out, and a platform without capacity gives 0 instead of a division by
// zero.
std::int32_t Platform::GetFuelPercent()
{
    std::uint64_t amount = 0, cap = 0;
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        amount += s->amount;
        cap += s->capacity;
    }
    return cap == 0 ? 0 : static_cast<std::int32_t>(amount * 100 / cap);
}

// Picks the fullest suitable storage for the primary engine and, where one is needed, for a second
// supply. A false return leaves both stored indexes as they were.
bool Platform::SelectFuelStorages(const Propulsion* entry)
{
    if (!entry || fuelStorages.Count() == 0) return false;
    const std::uint32_t primaryPreferred = Propulsion::PrimaryFuelKind(entry->primaryKind);
    // An air-independent plant below -20 needs a storage of kind 5 as its second supply. A
    // secondary engine needs one only at settings above 1.
    const bool aipDeep = entry->primaryKind == engine::kAirIndependent && altitude < -20;
    const bool secondaryRunning = entry->secondaryKind != 0 && entry->setting > 1;
    const std::uint32_t secondaryPreferred = secondaryRunning ? Propulsion::PrimaryFuelKind(entry->secondaryKind) : 0;

    int primary = -1, secondary = -1;
    std::uint32_t bestPrimary = 0, bestSecondary = 0;
    bool primaryPreferredSeen = false, secondaryPreferredSeen = false;
    std::uint16_t index = 0;
    // The index advances in the loop header, so an empty storage skipped by continue still counts
    // and the result stays a list position that FuelStorageAt understands.
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next(), ++index) {
        if (s->amount == 0) continue;
        // Once a storage of the preferred kind shows up, only that kind competes.
        auto consider = [&](std::uint32_t engineKind, std::uint32_t preferred, bool& seen, std::uint32_t& best, int& choice) {
            // The best amount falls back to 0 at the first preferred storage, or a fuller one of
            // another kind would keep the place. With a burnable 90, then preferred 20 and 50, the
            // choice goes from index 0 to 1 to 2.
            if (s->fuelKind == preferred && !seen) {
                seen = true;
                best = 0;
            }
            const bool candidate = seen ? s->fuelKind == preferred : Propulsion::BurnsFuel(engineKind, s->fuelKind);
            if (candidate && s->amount > best) {
                best = s->amount;
                choice = index;
            }
        };
        consider(entry->primaryKind, primaryPreferred, primaryPreferredSeen, bestPrimary, primary);
        if (aipDeep && s->fuelKind == 5 && s->amount > bestSecondary) {
            bestSecondary = s->amount;
            secondary = index;
        }
        if (secondaryRunning) consider(entry->secondaryKind, secondaryPreferred, secondaryPreferredSeen, bestSecondary, secondary);
    }
    // Both needs are checked before anything is stored, so a missing second supply does not leave
    // a half-made selection.
    if (primary < 0 || ((secondaryRunning || aipDeep) && secondary < 0)) return false;
    primaryFuelIndex = static_cast<std::uint16_t>(primary);
    // Without a second supply the index becomes 0, which is also the position of the first
    // storage; the value alone does not tell whether a second supply is in use.
    secondaryFuelIndex = static_cast<std::uint16_t>(secondary < 0 ? 0 : secondary);
    return true;
}

// Flags are cleared on every plant before any is set, so fuel that has run out since the last call
// does not stay marked. A storage with just a fraction left still counts as fuel.
void Platform::UpdateFuelAvailability()
{
    for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) p->ResetFuelFlags();
    for (const FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
        if (s->amount == 0 && s->fraction == 0) continue;
        for (Propulsion* p = propulsion.First(); p; p = IDListOf<Propulsion>::Next(p)) p->MarkFuelAvailable(s->fuelKind);
    }
}

std::int16_t Platform::GetPropulsionSetting()
{
    const Propulsion* p = propulsion.Find(propulsionId);
    // Without a matching entry the answer is -1, which keeps it apart from setting 0.
    return p ? p->setting.Get() : static_cast<std::int16_t>(-1);
}

double Platform::GetPowerFactor()
{
    const Propulsion* p = CurrentPropulsion();
    if (!p) return 0.0;
    // A plant with a secondary engine is rated by its base plant factor, others by their power
    // factor. No plant at all gives 0.
    return p->secondaryKind != 0 ? p->basePlantFactor.Get() : p->powerFactor.Get();
}

// The base must run first: it resets the tracker to its own smaller member count, and the reset
// here then makes room for all 52.
void Platform::SetChangeTracking(std::uint32_t mode)
{
    IndependentObject::SetChangeTracking(mode);
    changeTracker.Reset(kMembers);
    // Members bound with this mask are not tracked for mode bit 4. The propulsion list,
    // propulsionId, both speeds and the course keep the full mode.
    const std::uint32_t most = mode & ~4u;
    for (std::uint32_t k = 0; k < 32; ++k) emissionLevel[k].Bind(&changeTracker, most, kEmission + k);
    emittingBands.Bind(&changeTracker, most, kEmittingBands);
    AttachList(propulsion, changeTracker, mode, kPropulsion);
    AttachList(sensors, changeTracker, most, kSensors);
    AttachList(mounts, changeTracker, most, kMounts);
    AttachList(comms, changeTracker, most, kComms);
    AttachList(magazines, changeTracker, most, kMagazines);
    AttachList(fuelStorages, changeTracker, most, kFuel);
    AttachList(path, changeTracker, most, kPath);
    // Recording starts here: the path and the tanks as they are now are what a first backward playback
    // returns to.
    previousFuel = FuelBytes(fuelStorages);
    previousPath.RemoveAll();
    // The old path has to be a copy of its own, or it would change together with the path it is
    // meant to preserve. An empty path gives no copy, and previousPath stays empty.
    if (PathPoint* copy = PathPoint::CopyPath(path.First())) previousPath.Append(copy);
    propulsionId.Bind(&changeTracker, mode, kPropulsionId);
    primaryFuelIndex.Bind(&changeTracker, most, kPrimaryFuel);
    secondaryFuelIndex.Bind(&changeTracker, most, kSecondaryFuel);
    speed.Bind(&changeTracker, mode, kSpeed);
    networkId.Bind(&changeTracker, most, kNetwork);
    networkLinkUnitId.Bind(&changeTracker, most, kNetworkLink);
    groupId.Bind(&changeTracker, most, kGroup);
    course.Bind(&changeTracker, mode, kCourse);
    orderedSpeed.Bind(&changeTracker, mode, kOrderedSpeed);
}

void Platform::NoteMountChanges()
{
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) m->NoteChanges();
    for (Mount* m = magazines.First(); m; m = IDListOf<Mount>::Next(m)) m->NoteChanges();
}

// The base call comes first because it writes the changed bits of the whole tracker, including
// those of the members below. PlaybackChanges relies on these bits to know what follows, so each
// body must be written exactly when its bit is set and in this order.
void Platform::RecordChanges(ByteWriter& w)
{
    IndependentObject::RecordChanges(w);
    auto changed = [&](std::uint32_t m) { return changeTracker.IsMemberChanged(kReplay, m); };
    for (std::uint32_t k = 0; k < 32; ++k)
        if (changed(kEmission + k)) emissionLevel[k].WriteChange(w);
    if (changed(kEmittingBands)) emittingBands.WriteChange(w);
    if (changed(kPropulsion)) propulsion.Record(w);
    if (changed(kSensors)) sensors.Record(w);
    if (changed(kMounts)) mounts.Record(w);
    if (changed(kComms)) comms.Record(w);
    if (changed(kMagazines)) magazines.Record(w);
    if (changed(kFuel)) {
        const std::string now = FuelBytes(fuelStorages);
        w.bytes(now);
        // The record holds the tanks after the change and then before it, so that playback can go
        // either way. previousFuel then moves up to become the "before" of the next record.
        w.bytes(previousFuel);
        previousFuel = now;
        // The tanks are written whole and not through the list's own Record, so the marks on the
        // list and its storages have to be cleared by hand.
        for (FuelStorage* s = fuelStorages.First(); s; s = s->Next()) {
            s->ClearNewFlags(kReplay);
            s->ClearChanges(kReplay);
        }
        fuelStorages.Tracker().Clear(kReplay);
    }
    if (changed(kPath)) {
        path.Write(w);
        previousPath.Write(w);
        previousPath.RemoveAll();
        if (PathPoint* copy = PathPoint::CopyPath(path.First())) previousPath.Append(copy);
        path.Tracker().Clear(kReplay);
    }
    for (std::uint32_t m : kWordMembers)
        if (changed(m)) WordMember(m).WriteChange(w);
    if (changed(kCourse)) course.WriteChange(w);
    if (changed(kOrderedSpeed)) orderedSpeed.WriteChange(w);
    // Covers this class's members, 3 to 51; the base has cleared its own.
    changeTracker.Clear(kReplay, kEmission, kOrderedSpeed);
}

// The returned shift tells a derived class how far its member numbers are moved in this stream. A
// failed read returns early, and the failure shows in the reader, not in the return value.
int Platform::PlaybackChanges(ByteReader& r, bool forward)
{
    int shift = IndependentObject::PlaybackChanges(r, forward);
    if (!r.ok()) return shift;
    auto received = [&](std::uint32_t m) { return changeTracker.IsReceived(m + shift); };
    for (std::uint32_t k = 0; k < 32; ++k)
        if (received(kEmission + k)) emissionLevel[k].ReadChange(r, forward);
    if (received(kEmittingBands)) emittingBands.ReadChange(r, forward);
    if (received(kPropulsion) && !propulsion.Playback(r, forward)) return shift;
    if (received(kSensors) && !sensors.Playback(r, forward)) return shift;
    if (received(kMounts)) {
        if (!mounts.Playback(r, forward)) return shift;
        // Playback may have put in mounts that have no owner yet.
        SetOwners();
    }
    if (received(kComms) && !comms.Playback(r, forward)) return shift;
    if (received(kMagazines) && !magazines.Playback(r, forward)) return shift;
    if (received(kFuel)) {
        // Streams from before 1.0.22 hold one form of the tanks, which is taken in both
        // directions.
        if (ReplayStreamAtLeast(kFuelBeforeAndAfter)) {
            // After, then before: forward keeps the first, backward the second.
            ListOfFileMgr<FuelStorage> other;
            // The form not wanted is read into `other` just to bring the reader to the next
            // member. The || operators run left to right, so the order of the operands is the
            // order in the stream.
            if (forward ? !fuelStorages.ReadReplace(r) || !other.ReadReplace(r) : !other.ReadReplace(r) || !fuelStorages.ReadReplace(r))
                return shift;
        } else if (!fuelStorages.ReadReplace(r)) {
            return shift;
        }
    }
    if (received(kPath)) {
        if (forward) {
            // The new path comes first in the stream and the old one second. Going forward `path`
            // takes the first, going back it takes the second, and previousPath gets the other
            // one.
            if (!path.ReadReplace(r) || !previousPath.ReadReplace(r)) return shift;
        } else {
            if (!previousPath.ReadReplace(r) || !path.ReadReplace(r)) return shift;
        }
        PathsChanged() = true;
    }
    for (std::uint32_t m : kWordMembers)
        if (received(m)) WordMember(m).ReadChange(r, forward);
    if (received(kCourse)) course.ReadChange(r, forward);
    // The shift may change only after the last test with `received`, which reads it by reference.
    const bool old = ChangeStreamBefore1_0_12();
    if (!old && received(kOrderedSpeed)) orderedSpeed.ReadChange(r, forward);
    if (old) --shift;  // older streams carry no ordered speed: the members that follow sit one lower
    // In an older stream the shift is now -1 and the range runs from 2 to 50. Bit 51 belongs there
    // to the members that follow and must stay set for them.
    changeTracker.Clear(kReplay, static_cast<int>(kEmission) + shift, static_cast<int>(kOrderedSpeed) + shift);
    return shift;
}

// The order of these writes is the saved format, mirrored by ReadPlatform. The current speed, the
// sensor sums and the weapon rings are not saved; the read works them out again.
void Platform::WritePlatform(ByteWriter& w)
{
    for (const auto& e : emissionLevel) w.i16(e);
    w.u32(emittingBands);
    propulsion.Write(w);
    sensors.Write(w);
    mounts.Write(w);
    comms.Write(w);
    magazines.Write(w);
    fuelStorages.Write(w);
    path.Write(w);
    w.u32(sensorArmour);
    for (std::uint16_t v : {propulsionId.Get(), primaryFuelIndex.Get(), secondaryFuelIndex.Get(), orderedSpeed.Get(),
                            networkId.Get(), groupId.Get(), networkLinkUnitId.Get()})
        w.u16(v);
    visualSignature.Write(w);
    infraredSignature.Write(w);
    radarSignature.Write(w);
    w.u32(course);
    w.u16(sideId);
    w.u16(secondSideId);
    w.u16(displayFlags);
    Q7Position::Write(w);
}

bool Platform::ReadPlatform(ByteReader& r)
{
    for (auto& e : emissionLevel) e.SetRaw(r.i16());
    emittingBands.SetRaw(r.u32());
    if (!r.ok() || !propulsion.Read(r) || !sensors.Read(r)) return false;
    if (!mounts.Read(r)) return false;
    SetOwners();
    if (!comms.Read(r) || !magazines.Read(r) || !fuelStorages.Read(r) || !path.Read(r)) return false;
    sensorArmour = r.u32();
    // Must list the words in the order WritePlatform writes them. This is not the order of
    // kWordMembers: the ordered speed stands here and the current speed is absent.
    for (Datatype<std::uint16_t>* v : {&propulsionId, &primaryFuelIndex, &secondaryFuelIndex, &orderedSpeed, &networkId,
                                       &groupId, &networkLinkUnitId})
        v->SetRaw(r.u16());
    visualSignature.Read(r);
    infraredSignature.Read(r);
    radarSignature.Read(r);
    course.SetRaw(r.u32());
    sideId.SetRaw(r.u16());
    secondSideId.SetRaw(r.u16());
    ReadDisplayFlags(r);
    if (!r.ok() || !Q7Position::Read(r)) return false;  // the unit read names the unit
    // A scenario (not a saved game) points each unit along its path.
    if (GetSessionScenarioHeader().ScenarioFlag() != 0 && path.First()) course.SetRaw(static_cast<std::uint32_t>(BearingTo(*path.First())));
    // Comes after the position because SetSpeed needs the altitude.
    SettleAsRead();
    SetAllWeaponDisplayRings();
    return true;
}

// Must not be called from this class's constructor, where SetSpeed is still pure virtual.
void Platform::SettleAsRead()
{
    SetSpeed(orderedSpeed, altitude, false);
    SensorsChanged();
}

// ---- per-client change write ----

template <class Io>
void ClientPlatformMembers(Io& io, Platform& p)
{
    // One walk over the members serves both the writer and the reader, which keeps the two sides
    // in the same order without a second list to maintain.
    for (std::uint32_t k = 0; k < 32; ++k) io.Value(Platform::kEmission + k, p.emissionLevel[k]);
    io.Value(Platform::kEmittingBands, p.emittingBands);
    io.List(Platform::kPropulsion, p.propulsion);
    io.List(Platform::kSensors, p.sensors);
    io.List(Platform::kMounts, p.mounts);
    io.List(Platform::kComms, p.comms);
    io.List(Platform::kMagazines, p.magazines);
    // Tanks and path are plain lists without ids, so they cannot go as changes to single entries
    // and are sent whole.
    io.Part(
        Platform::kFuel, [&](ByteWriter& w, std::uint32_t mask) { p.fuelStorages.WriteWhole(w, mask); },
        [&](ByteReader& r) { p.fuelStorages.ReadWhole(r); });
    io.Part(
        Platform::kPath, [&](ByteWriter& w, std::uint32_t mask) { p.path.WriteWhole(w, mask); },
        [&](ByteReader& r) { p.path.ReadWhole(r); });
    io.Value(Platform::kPropulsionId, p.propulsionId);
    io.Value(Platform::kPrimaryFuel, p.primaryFuelIndex);
    io.Value(Platform::kSecondaryFuel, p.secondaryFuelIndex);
    io.Value(Platform::kSpeed, p.speed);
    io.Value(Platform::kNetwork, p.networkId);
    io.Value(Platform::kGroup, p.groupId);
    io.Value(Platform::kNetworkLink, p.networkLinkUnitId);
    io.Value(Platform::kCourse, p.course);
    io.Value(Platform::kOrderedSpeed, p.orderedSpeed);
    io.Clear(Platform::kEmission, Platform::kOrderedSpeed);
}

void Platform::WriteClientPlatform(ByteWriter& w, std::uint32_t mask)
{
    // The position part writes the bitmap for the whole tracker, so it has to come first and no
    // second bitmap is written here.
    WriteClientPosition(w, mask);
    ClientDeltaWriter io(w, changeTracker, mask);
    ClientPlatformMembers(io, *this);
}

void Platform::ReadClientPlatform(ByteReader& r)
{
    // Reads the bitmap that tells the reader below which of this class's members are in the
    // stream.
    ReadClientPosition(r);
    ClientDeltaReader io(r, changeTracker);
    ClientPlatformMembers(io, *this);
}

// Looks in the three places a sensor can sit: the platform's own list, its mounts and its
// magazines. The first hit ends the search.
bool Platform::HoldsUnsentSensor(std::uint32_t mask)
{
    if (sensors.HoldsNewFor(mask)) return true;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->sensors.HoldsNewFor(mask)) return true;
    for (Mount* m = magazines.First(); m; m = IDListOf<Mount>::Next(m))
        if (m->sensors.HoldsNewFor(mask)) return true;
    return false;
}
