// Sonar: the active and passive sonar equations against the transmission loss of the sonar's band,
// the range predictions, and the sonar log.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Map/Map.h"
#include "annex/AnnexLists.h"
#include "common/Decibels.h"
#include "common/FormatVersion.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"
#include "sensors/SonarLog.h"

namespace {
// Turns a precipitation code into an index for the rain noise table: codes below 4 give 0, codes
// 4, 5 and 6 give 1, 2 and 3, and higher codes give 1.
std::int32_t RainIndex(std::int32_t code) { return code < 4 ? 0 : code <= 6 ? code - 3 : 1; }

bool InIce(const Unit& u)
{
    const Map* map = CurrentMap();
    // Without a loaded map the unit counts as being in open water.
    return map && map->IsLoaded() && map->IsIce(u.location);
}

bool EmitsInSonarBands(Unit& u, std::uint32_t mask) { return u.GetMaxEmissionLevel(mask) != 0; }
}  // namespace

Sonar::Sonar(std::uint16_t recordId, std::uint32_t code)
{
    CopyFromDatabase(recordId);
    typeCode = code;
    state.SetRaw(code == 17 ? sensor::kOff : sensor::kPassive);
    // Band index and limit come from searchFrequency, so this has to follow the database copy.
    DeriveBand();
}

void Sonar::DeriveBand()
{
    // Fallback when no band mask matches: the last band with a limit of 315. Otherwise the lowest
    // matching index wins, even if the sonar covers several bands.
    bandIndex = 4;
    bandLimit = 315;
    for (std::uint32_t i = 0; i < 5; ++i) {
        if (searchFrequency & kBandMasks[i]) {
            bandIndex = i;
            bandLimit = kBandLimits[i];
            return;
        }
    }
}

std::uint32_t Sonar::FilterRequest(std::uint32_t request) const
{
    // Orders 1, 3 and 4 all mean listening, except for type 17, which stays off.
    if (request == 1 || request == 3 || request == 4) return typeCode == 17 ? sensor::kOff : sensor::kPassive;
    if (request == 2) {
        // These types cannot be made active, and type 15 only with a search signal, so an
        // activation order leaves them listening. Whatever is not caught here is returned as it
        // came.
        if (typeCode == 4 || typeCode == 12 || typeCode == 14) return sensor::kPassive;
        if (typeCode == 15 && searchSignal == 0) return sensor::kPassive;
    }
    return request;
}

bool Sonar::Read(ByteReader& r)
{
    if (!ReadBase(r)) return false;
    const Session* s = CurrentSession();
    if (s && !s->replayPlayback && s->fileVersion < FormatVersion(3, 10, 0, 2)) {
        r.u8();
        if (!r.ok()) return false;
    }
    DeriveBand();
    // The limit belongs to the band, so DeriveBand has to run before this cap.
    if (maxRange > bandLimit) maxRange.SetRaw(bandLimit);
    return true;
}

// Adapts the sonar's own abilities to its mode for the length of the base call, then restores
// them. A passive sonar gives up its range information, and an active one reports with both
// resolutions at zero.
void Sonar::FillContact(Contact& c)
{
    if (state == sensor::kPassive) {
        const std::uint32_t saved = capabilities;
        capabilities &= ~sensor::kRangeInfo;
        Sensor::FillContact(c);
        capabilities = saved;
    } else if (state == sensor::kActive) {
        const std::uint16_t range = rangeResolution, bearing = bearingResolution;
        rangeResolution = bearingResolution = 0;
        Sensor::FillContact(c);
        rangeResolution = range;
        bearingResolution = bearing;
    } else {
        Sensor::FillContact(c);
    }
}

double Sonar::ElevationUnder(const Unit& u, const Map& map) const
{
    // The last elevation is kept with its map and exact position, so repeated questions about a
    // unit that has not moved skip the map lookup.
    if (m_elevationMap != &map || m_elevationLat != u.location.latitude || m_elevationLon != u.location.longitude) {
        m_elevation = map.GetElevation(u.location);
        m_elevationMap = &map;
        m_elevationLat = u.location.latitude;
        m_elevationLon = u.location.longitude;
    }
    return m_elevation;
}

bool Sonar::ShallowUnder(const Unit& u) const
{
    const Map* map = CurrentMap();
    // Map elevation is in tens, so -18 gives -180 and still counts as shallow while -19 does not.
    // Land counts as shallow too; without a loaded map the answer is false.
    return map && map->IsLoaded() && ElevationUnder(u, *map) * 10.0 >= -180.0;
}

bool Sonar::DeepWaterUnder(const Unit& u, const SonarData& data) const
{
    const Map* map = CurrentMap();
    // With no map the water is taken as deep, which leaves convergence zones possible.
    if (!map || !map->IsLoaded()) return true;
    return ElevationUnder(u, *map) * 10.0 <= data.BottomDepth();
}

// Estimates a range under the owner's present sea, rain, bottom and self noise, capped by
// maxRange. It gives 0 when the sonar lacks the asked capability, is neither active nor passive,
// or has no world, sonar data or owner.
std::uint16_t Sonar::GetRangeFor(std::uint32_t mask) const
{
    const Arena* world = CurrentWorld();
    const Unit* u = OwnerUnit();
    if ((mask & capabilities) == 0 || !world || !world->Sonar() || !u) return 0;
    const SonarData& data = *world->Sonar();
    const std::uint32_t sea = u->weather.seaState;
    const std::uint16_t la = data.GetAmbientNoise(sea, RainIndex(u->GetPrecipitationCode()), static_cast<int>(bandIndex), ShallowUnder(*u));
    const std::uint16_t le = const_cast<Unit*>(u)->GetSelfNoise(typeCode == 15);
    const std::int32_t nl = AddDecibels(la, le);
    std::int32_t range = 0;
    if (state == sensor::kActive) {
        const std::int32_t rl = data.GetIceNoise(sea, InIce(*u));
        const std::int16_t b = static_cast<std::int16_t>((static_cast<std::int16_t>(searchSignal) + 20 - activeRD - std::max(rl, nl) - la) / 2);
        range = b >= 2 ? std::max(1, data.LossRange(b, static_cast<int>(bandIndex)) / 4096) : 1;
    } else if (state == sensor::kPassive) {
        // What is left after sensitivity and noise is the loss the sound may suffer. Narrowband
        // with passiveRD 10 and noise 65 leaves 145 - 10 - 65 = 70, and LossRange turns that into
        // a distance; 4096 of its units make a nautical mile.
        const std::int32_t b = ((capabilities & sensor::kNarrowband) ? 145 : 100) - passiveRD - nl;
        range = b < 1 ? 1 : std::max(1, data.LossRange(b, static_cast<int>(bandIndex)) / 4096);
    } else {
        return 0;
    }
    return static_cast<std::uint16_t>(std::min<std::int32_t>(maxRange, range));
}

// Predicts the range from conditions alone. It is capped by bandLimit and not by maxRange, because
// RefreshRange stores the result in maxRange, and a cap by the old value would let the range
// shrink but never grow again.
std::uint16_t Sonar::PredictRange(int flag) const
{
    const Arena* world = CurrentWorld();
    const Unit* u = OwnerUnit();
    if (!world || !world->Sonar() || !u) return 0;
    if (state != sensor::kActive && state != sensor::kPassive) return 0;
    const SonarData& data = *world->Sonar();
    const std::uint32_t sea = u->weather.seaState;
    const bool shallow = ShallowUnder(*u);
    const std::uint16_t la = data.GetAmbientNoise(sea, RainIndex(u->GetPrecipitationCode()), static_cast<int>(bandIndex), shallow);
    const std::uint16_t le = const_cast<Unit*>(u)->GetSelfNoise(typeCode == 15);
    const std::int32_t nl = AddDecibels(la, le);
    // The flag raises the passive allowance from 200 to 249. The active branch does not use it.
    const std::int32_t top = flag ? 249 : 200;
    std::int32_t c = 10;
    if (state == sensor::kActive)
        c = (static_cast<std::int16_t>(searchSignal) - activeRD - std::max<std::int32_t>(data.GetIceNoise(sea, InIce(*u)), nl) + 45) / 2;
    else
        c = top - passiveRD - nl + 10;
    if (c <= 0) return 0;
    std::int32_t range = std::min<std::int32_t>(data.LossRange(c, static_cast<int>(bandIndex)) / 4096, bandLimit);
    // The Mediterranean's shallow zones carry one band more.
    const std::uint32_t lowBand = data.zoneBandFlag ? 3 : 2;
    // Zones are considered only for listening sonars in the low bands over deep water. The result
    // can raise the direct range but not lower it.
    if (state == sensor::kPassive && bandIndex <= lowBand && DeepWaterUnder(*u, data)) {
        const std::int32_t zoneRange = data.LossRange(top - le - passiveRD + 15, static_cast<int>(bandIndex));
        const std::uint32_t z = data.GetConvergenceZone(static_cast<std::uint32_t>(std::max(zoneRange, 0)));
        const std::int32_t reach = static_cast<std::int32_t>(z * data.ZoneSpacing() / 2.0254 / 4096);
        range = std::max(range, reach);
    }
    return static_cast<std::uint16_t>(std::clamp(range, 0, 65535));
}

std::uint16_t Sonar::GetCapabilityValue(std::uint32_t mask, int flag) const
{
    if ((mask & (sensor::kSurfaceSearch | sensor::kSubSearch)) == 0) return 0;
    Unit* u = OwnerUnit();
    // Weapons, except type 256, keep their stored range; every other owner gets a fresh
    // prediction. RefreshRange makes the same exception, so a weapon's maxRange is never
    // overwritten there.
    if (u && u->TypeLetter() == 'W' && u->GetWeaponType() != 256) return maxRange;
    return PredictRange(flag);
}

void Sonar::RefreshRange()
{
    Unit* u = OwnerUnit();
    if (!u) return;
    if (u->TypeLetter() == 'W' && u->GetWeaponType() != 256) return;
    if (u->TypeLetter() == 'P') {
        // A 'P' unit can use its sonar only when low and not under way: moving along a path, or
        // being above 50, switches it off. Once neither holds, a sonar that is off resumes as
        // active or passive according to the unit's emitting flag.
        if ((u->speed > 0 && u->path.First()) || u->altitude > 50.0) state = sensor::kOff;
        else if (state == sensor::kOff)
            SetState((u->Flags() & sensor::kUnitSonarEmitting) ? sensor::kActive : sensor::kPassive);
    }
    // A sonar that is off keeps its last maxRange.
    if (state == sensor::kActive || state == sensor::kPassive) maxRange = PredictRange(0);
}

std::uint32_t Sonar::CountConvergenceZones() const
{
    const Arena* world = CurrentWorld();
    const Unit* u = OwnerUnit();
    if (state != sensor::kPassive || !world || !world->Sonar() || !u) return 0;
    const SonarData& data = *world->Sonar();
    // The spacing is the divisor further down, so zero must leave here.
    if (!DeepWaterUnder(*u, data) || data.ZoneSpacing() == 0) return 0;
    const bool shallow = ShallowUnder(*u);
    std::int32_t la = data.GetAmbientNoise(u->weather.seaState, RainIndex(u->GetPrecipitationCode()), static_cast<int>(bandIndex), shallow);
    if (shallow) la += 5;
    const std::int32_t nl = AddDecibels(static_cast<std::uint16_t>(la), const_cast<Unit*>(u)->GetSelfNoise(typeCode == 15));
    const std::int32_t v = ((capabilities & sensor::kNarrowband) ? 145 : 100) + 15 - passiveRD - nl;
    if (v <= 0) return 0;
    const double reach = std::min<double>(maxRange, data.LossRange(v, static_cast<int>(bandIndex)) / 4096);
    // Nautical miles times 2.0254 gives thousands of yards, the measure of the spacing. With 65
    // miles and a spacing of 60, 131.7 / 60 is cut down to 2 zones.
    return static_cast<std::uint32_t>(std::trunc(reach * 2.0254 / data.ZoneSpacing()));
}

// Runs from cheap exclusions to a signal excess d, adjusts it for alertness, layer and convergence
// zone, and sets it against the propagation loss to get a percentage for one random roll. Land is
// checked after the roll. Only a success builds a report, and the log collects the terms on the
// way.
std::unique_ptr<Contact> Sonar::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (state != sensor::kActive && state != sensor::kPassive) return nullptr;
    if (t.TypeLetter() == 'F' || t.GroupType() == 'B' || t.TypeLetter() == 'B') return nullptr;
    if (a.RangeNm() > maxRange || a.Range() < 2 * minRange) return nullptr;
    // A 'P' target sounding in the sonar bands has equipment in the water, so it can be heard even
    // where its coverage class is 0.
    const bool targetDips = t.TypeLetter() == 'P' && EmitsInSonarBands(t, 0x1F000000);
    if (GetCoverageClass(s, t) == 0 && !targetDips) return nullptr;
    double dS = s.altitude;
    double dT = t.altitude;
    // A stationary 'P' unit is measured 50 lower, as if by its lowered sonar: at altitude 30 it
    // counts as -20 and passes, at 60 it counts as 10 and is rejected.
    if (s.TypeLetter() == 'P' && s.speed == 0) dS -= 50;
    if (targetDips && t.speed == 0) dT -= 50;
    if (dS > 0 || dT > 0) return nullptr;

    SonarLogEntry log(a, *this);
    // Types 13, 14 and 15 count as below the layer whatever the depth of their unit. The target is
    // judged by its altitude alone.
    const bool sDeep = s.altitude < -50.0 || typeCode == 13 || typeCode == 14 || typeCode == 15;
    const bool tDeep = t.altitude < -50.0;
    const bool crossLayer = sDeep != tDeep;
    const bool alerted = a.ContactFresh();
    // Type 12 only follows up a contact that is still fresh; it never finds a new one.
    if (typeCode == 12 && !alerted) return nullptr;
    const std::int32_t cz = a.ConvergenceZone();
    // The layer weakens as the sea gets rougher: sea state 0 gives 5, cut to 4, and sea state 4
    // gives 3. At least 1 remains.
    const std::int32_t layerLoss = std::clamp<std::int32_t>(static_cast<std::uint32_t>(10 - a.SeaState()) / 2, 1, 4);
    const bool active = state == sensor::kActive;

    int band = static_cast<int>(bandIndex);
    std::int32_t d = 0, strength = 0, ts = 0, level = 0;
    bool ownEmission = false;
    const std::int32_t le = s.GetSelfNoise(typeCode == 15);
    if (active) {
        ts = t.GetActiveSonarSignature(a.AspectAngle(), a.ElevationAngle());
        const std::int32_t ls = static_cast<std::int16_t>(searchSignal);
        const std::int32_t rl = a.Reverberation();
        const std::int32_t la = a.AmbientNoise(band);
        // Reverberation and background noise are not added together; the louder one masks the
        // echo.
        const std::int32_t nl = std::max<std::int32_t>(rl, AddDecibels(static_cast<std::uint16_t>(le), static_cast<std::uint16_t>(la)));
        d = ls + ts - nl - activeRD;
        strength = ts;
        log.Active(band, ls, ts, rl, le, la, nl, ls + ts - nl, activeRD);
    } else {
        const bool narrow = (capabilities & sensor::kNarrowband) != 0;
        std::uint32_t bands = 0;
        if (!narrow) {
            bands = kBandMasks[bandIndex];
            // Broadband also hears the next band up, if there is one. Narrowband leaves the mask
            // empty and uses the target's overall noise instead.
            if (bandIndex < 4) bands |= kBandMasks[bandIndex + 1];
        }
        // Targets that are neither held, marked 0x800 nor sounding in these bands are tried in
        // only one of four time slots, spread by unit number. Unit 6 listens at times 30 to 44 and
        // again from 90 to 104.
        const bool listen = a.SideContact() || (t.GetCategory() & 0x800) || (bands && EmitsInSonarBands(t, bands)) ||
                            (s.GetId() % 4) == ((SensorGameTime() / 15) % 4);
        if (!listen) return nullptr;
        if (narrow) {
            level = a.TargetNoise();
        } else {
            level = a.TargetLevel(band);
            // The next band wins only if more of it arrives: 118 with a loss of 85 leaves 33 and
            // loses to 110 with a loss of 70, which leaves 40. The switch has to happen before
            // ambient noise and loss are taken, since both depend on the band.
            if (band < 4 && EmitsInSonarBands(t, kBandMasks[band + 1]) &&
                a.TargetLevel(band + 1) - a.PropagationLoss(band + 1) > a.TargetLevel(band) - a.PropagationLoss(band)) {
                ++band;
                level = a.TargetLevel(band);
            }
            ownEmission = EmitsInSonarBands(t, kBandMasks[band]);
        }
        const std::int32_t la = a.AmbientNoise(band);
        const std::int32_t nl = static_cast<std::uint8_t>(AddDecibels(static_cast<std::uint16_t>(la), static_cast<std::uint16_t>(le)));
        d = level - nl - passiveRD;
        strength = level;
        log.Passive(band, ownEmission, level, le, la, nl, level - nl, passiveRD);
    }
    // Tested before the bonuses, so neither alertness nor a convergence zone can rescue a signal
    // already lost in the noise.
    if (d <= 0) return nullptr;
    if (alerted) d += 2;
    // The echo crosses the layer twice, hence the double loss when active. Within a convergence
    // zone the layer costs nothing.
    const std::int32_t cross = (crossLayer && cz < 1) ? (active ? 2 * layerLoss : layerLoss) : 0;
    d -= cross;
    if (cz > 0) d += 15;
    d = std::min(d, 249);
    if (d < 1) return nullptr;
    std::int32_t tl = a.PropagationLoss(band);
    // The ping travels out and back. With d 145 and a one-way loss of 70, the excess is 145 - 140
    // = 5.
    if (active) tl *= 2;
    const std::int32_t se = d - tl;
    std::int32_t p;
    // In a zone the chance is a flat 70 or nothing. Elsewhere each decibel of excess adds 4 points
    // to 50: an excess of 5 gives 70, 10 or more gives 90, and -13 or less gives -1, which fails
    // even against a roll of 0.
    if (cz > 0) p = d >= tl ? 70 : -1;
    else p = std::clamp(4 * se + 50, -1, 90);
    const bool success = p >= RandomRoll(100);
    log.Effects(alerted, cross, cz > 0, tl, se, p);
    if (!success) {
        log.Outcome(SonarLogEntry::Outcome::Failed);
        return nullptr;
    }
    if (!a.CheckLineOfSight()) {
        log.Outcome(SonarLogEntry::Outcome::Land);
        return nullptr;
    }
    log.Outcome(SonarLogEntry::Outcome::Detected);

    auto report = NewReport(t, active ? 5 : 4);
    report->detectionStrength = strength;
    if (active) {
        report->sensorBits = 32;
        report->AddReporter(s.GetId(), SensorGameTime(), 32);
        // Active size follows the echo strength of the target at this aspect, while the passive
        // branch judges by loudness.
        report->sizeClass = ts >= 40 ? 16 : ts >= 30 ? 8 : ts >= 20 ? 4 : ts >= 10 ? 2 : 1;
        report->SetFlags(3);
        report->speed = t.speed;
        report->course = static_cast<std::uint16_t>(t.GetCourse() / DetectionAttempt::kDegree);
        if (capabilities & sensor::kAltitudeInfo) {
            report->SetFlags(0x10);
            report->altitude = t.altitude;
        }
    } else {
        report->sensorBits = 16;
        report->AddReporter(s.GetId(), SensorGameTime(), 16);
        report->historyBits = 1;
        if (band == 0 || band == 1) report->SetFlags(0x200);
        // Track bits need a close target: within 15 miles for type 12, within 20 for other sonars
        // with bearing information.
        if (typeCode == 12 && a.RangeNm() <= 15) report->trackBits = 252;
        else if ((capabilities & sensor::kBearingInfo) && a.RangeNm() <= 20) report->trackBits = 1;
        report->sizeClass = level > 109 ? 16 : level > 99 ? 8 : level > 89 ? 4 : level > 75 ? 2 : 1;
    }
    report->referenceSpeed = t.speed;
    report->referenceCourse = static_cast<std::uint16_t>(t.GetCourse() / DetectionAttempt::kDegree);

    // maxRange is borrowed again to shape what FillContact writes, and is restored right after it.
    const std::uint16_t saved = maxRange;
    const Contact* held = a.SideContact();
    if (held && held->classId != 0 && a.Sonar()) {
        // For a target whose class is known, the range is worked back from the loss, with a margin
        // of 10 outside a zone (cz -1) and 25 otherwise. The result is kept at 1 or more.
        const std::int32_t loss = cz == -1 ? tl + 10 : tl + 25;
        maxRange.SetRaw(static_cast<std::uint16_t>(std::max(1, a.Sonar()->LossRange(loss, band) / 4096)));
    } else if (!ownEmission && typeCode != 15 && (report->category & 0x802)) {
        // A heard target of category 0x802 that is not sounding itself gets a quarter of the
        // range, so 40 becomes 10.
        maxRange.SetRaw(static_cast<std::uint16_t>(maxRange / 4));
    }
    FillContact(*report);
    maxRange.SetRaw(saved);
    if (active && cz > 0 && a.Sonar()) {
        const std::int64_t z = static_cast<std::int64_t>(cz * a.Sonar()->ZoneSpacing() * 494.476);
        // The last value is the zone distance plus a tenth, divided by 4096, and capped before it
        // is narrowed to 32 bits.
        report->SetSensorValues(static_cast<std::uint32_t>(z), 0, 0,
                                static_cast<std::uint32_t>(std::min<std::int64_t>(z * 11 / 40960, 0x7FFFFFFF)));
    }
    return report;
}
