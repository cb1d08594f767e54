// ESM, jammer, semi-active seeker and magnetic anomaly detector.
#include <algorithm>

#include "Arena/Entities/Unit.h"
#include "gameui/Game2UI.h"
#include "sensors/Contact.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorServices.h"

namespace {
// RecordMembers tests this channel alone, so a change marked only on other channels is not written
// to the replay.
constexpr MemberChangeTracker::TrackSet kReplay = MemberChangeTracker::kReplayChannel;
}

// ---- ESMSensor ----

ESMSensor::ESMSensor(std::uint16_t recordId)
{
    // The record is copied first, so that the state set on the next line stands whatever the copy
    // put there.
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kPassive);
}

// The order itself is ignored: the sensor listens whenever its owner is surfaced and goes off when
// submerged.
std::uint32_t ESMSensor::FilterRequest(std::uint32_t) const { return OwnerSubmerged() ? sensor::kOff : sensor::kPassive; }

// Works on a signal margin m: the target's strongest emission in the searched bands, less twice
// the log range, less passiveRD. The cheap tests on height, state, range and coverage come first,
// and line of sight is asked for only when its answer can change the result.
std::unique_ptr<Contact> ESMSensor::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (s.GetSensorHeight() < 0 || t.GetSensorHeight() < 0) return nullptr;
    if (state != sensor::kPassive || a.RangeNm() > maxRange || GetCoverageClass(s, t) == 0) return nullptr;
    const bool backscatter = (capabilities & sensor::kBackscatter) != 0;
    if (!backscatter && !a.WithinExtendedHorizon()) return nullptr;
    const std::int32_t e = t.GetMaxEmissionLevel(searchFrequency);
    if (e == 0) return nullptr;
    // The level an emitter must have to be heard at this range. It is the same threshold that m
    // tests for the strongest emitter, rearranged, and it goes to CollectActiveEmitters below,
    // clamped to fit 16 bits.
    const std::int32_t h = passiveRD + 2 * a.LogRange();
    const std::int32_t w = e - 2 * a.LogRange();
    std::int32_t m = w - passiveRD;
    // A blocked line of sight costs 100, which sinks any margin from 0 to 99: 40 becomes -60 and
    // the contact is lost. A margin of 100 or more is heard regardless, and backscatter sensors
    // skip the test.
    if (m >= 0 && m <= 99 && !backscatter && !a.CheckLineOfSight()) m -= 100;
    if (m < 0) return nullptr;

    auto report = NewReport(t, 6);
    report->detectionStrength = w;
    // Size is judged by received strength in steps of 100: 1 or more gives 16, 0 to -99 gives 8,
    // -100 to -199 gives 4, -200 to -299 gives 2, and anything weaker 1.
    report->sizeClass = w >= 1 ? 16 : w >= -99 ? 8 : w >= -199 ? 4 : w >= -299 ? 2 : 1;
    report->sensorBits = 64;
    report->AddReporter(s.GetId(), SensorGameTime(), 64);
    std::vector<std::uint16_t> emitters;
    t.CollectActiveEmitters(emitters, searchFrequency, static_cast<std::int16_t>(std::clamp(h, -32768, 32767)));
    for (std::uint16_t id : emitters)
        if (!report->emitters.Find(id)) report->emitters.Insert(std::make_unique<IDRec>(id));
    report->SetCategory(report->category | 0x10);
    report->SetFlags(0x100);
    if ((t.TypeLetter() == 'S' || t.TypeLetter() == 'U') && !backscatter) {
        const Contact* held = a.SideContact();
        const std::uint32_t horizon = s.horizonRange;
        // For 'S' and 'U' targets the horizon replaces maxRange while the contact is filled. With
        // a horizon of 20, an unclassified target gets 35 x 11 / 10 = 38 and one whose class the
        // side already knows gets 44.
        const std::uint16_t reach =
            static_cast<std::uint16_t>(((held && held->classId != 0) ? 2 * horizon : horizon + 15) * 11 / 10);
        const std::uint16_t saved = maxRange;
        maxRange.SetRaw(reach);
        FillContact(*report);
        // The borrowed value must be put back, or the next attempt would test its range against
        // the horizon figure.
        maxRange.SetRaw(saved);
    } else {
        FillContact(*report);
    }
    report->reportingUnit = s.GetId();
    // Units not run by a player get class, size, value and side straight from the target. A weapon
    // of type 2048 keeps its class number out of the report, though its name is still looked up.
    if (!IsPlayerUnit(s)) {
        report->name = ClassNameOr(t, report->name.Get());
        if (!(t.TypeLetter() == 'W' && t.GetWeaponType() == 2048)) {
            report->classId = t.databaseId;
            report->changeFlags |= 8;
        }
        report->sizeClass = t.GetSizeClass();
        report->unitValue = t.GetUnitValue();
        report->SetSideIdentified(t.sideId);
        report->changeFlags |= 2;
    }
    return report;
}

// ---- ECMSensor ----

ECMSensor::ECMSensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kPassive);
}

// An activation order (2) needs a search signal and a surfaced owner. Order 5 passes through
// unchanged, and every other order switches the jammer off.
std::uint32_t ECMSensor::FilterRequest(std::uint32_t request) const
{
    if (request == 2) return (searchSignal != 0 && !OwnerSubmerged()) ? sensor::kActive : sensor::kOff;
    if (request == 5) return request;
    return sensor::kOff;
}

// A jammer makes no contacts of its own, so the detection pass gets nothing from it.
std::unique_ptr<Contact> ECMSensor::AttemptDetection(DetectionAttempt&) { return nullptr; }

// ---- SemiActiveRadarSensor ----

SemiActiveRadarSensor::SemiActiveRadarSensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kOff);
}

std::uint32_t SemiActiveRadarSensor::FilterRequest(std::uint32_t) const
{
    return OwnerSubmerged() ? sensor::kOff : sensor::kPassive;
}

// Reports the target without testing range, state or coverage, so those decisions rest with the
// caller. The contact's sensor values are set directly here instead of through FillContact.
std::unique_ptr<Contact> SemiActiveRadarSensor::AttemptDetection(DetectionAttempt& a)
{
    auto report = NewReport(a.Target(), 1);
    report->historyBits = 0;
    report->detectionStrength = 1;
    report->sensorBits = 256;
    report->AddReporter(a.Sensing().GetId(), SensorGameTime(), 256);
    report->SetSensorValues(0, 1, 0, maxRange);
    report->SetSensorFlags(1, 0);
    return report;
}

bool SemiActiveRadarSensor::Read(ByteReader& r)
{
    // Both values precede the base members in the stream. They are held in locals until the base
    // has been read, so a failed read leaves the two fields as they were.
    const std::uint16_t first = r.u16(), second = r.u16();
    if (!r.ok() || !ReadBase(r)) return false;
    firstValue.SetRaw(first);
    secondValue.SetRaw(second);
    return true;
}

void SemiActiveRadarSensor::Write(ByteWriter& w) const
{
    // Must keep the order that Read expects: the two values, then the base.
    w.u16(firstValue);
    w.u16(secondValue);
    WriteBase(w);
}

void SemiActiveRadarSensor::BindTracker(TrackSet mask)
{
    // The tracker is reset for this class's member set before any member binds to it.
    m_tracker.Reset(kSemiActiveMembers);
    Sensor::BindTracker(mask);
    firstValue.Bind(&m_tracker, mask, kFirstValue);
    secondValue.Bind(&m_tracker, mask, kSecondValue);
}

void SemiActiveRadarSensor::RecordMembers(ByteWriter& w)
{
    // Base changes go first, then the two values in this order. PlaybackMembers must read in the
    // same order, because each change is taken from wherever the previous one ended.
    Sensor::RecordMembers(w);
    if (m_tracker.IsMemberChanged(kReplay, kFirstValue)) firstValue.WriteChange(w);
    if (m_tracker.IsMemberChanged(kReplay, kSecondValue)) secondValue.WriteChange(w);
}

void SemiActiveRadarSensor::PlaybackMembers(ByteReader& r, bool forward)
{
    Sensor::PlaybackMembers(r, forward);
    if (m_tracker.IsReceived(kFirstValue)) firstValue.ReadChange(r, forward);
    if (m_tracker.IsReceived(kSecondValue)) secondValue.ReadChange(r, forward);
}

// ---- MagneticAnomalySensor ----

MagneticAnomalySensor::MagneticAnomalySensor(std::uint16_t recordId)
{
    CopyFromDatabase(recordId);
    state.SetRaw(sensor::kPassive);
}

std::uint32_t MagneticAnomalySensor::FilterRequest(std::uint32_t) const { return sensor::kPassive; }

// Compares the range with a fixed reach that depends on the target's altitude band. No chance is
// involved: a target within reach is detected.
std::unique_ptr<Contact> MagneticAnomalySensor::AttemptDetection(DetectionAttempt& a)
{
    Unit& s = a.Sensing();
    Unit& t = a.Target();
    if (s.GetSensorHeight() < 0 || state != sensor::kPassive || t.TypeLetter() == 'W') return nullptr;
    if (GetCoverageClass(s, t) == 0) return nullptr;
    std::int32_t reach = 2048;
    const std::uint16_t band = t.Q7Position::GetAltitudeBand();
    // Bands 3 and up keep the full 2048, band 2 gets 1024, and bands 0 and 1 get 0, which only a
    // range of exactly 0 can meet. A magnetically quiet target halves the result, so band 2 then
    // gives 512.
    if (band < 3) reach = band == 2 ? 1024 : 0;
    if (t.IsMagneticallyQuiet()) reach /= 2;
    if (a.Range() > reach) return nullptr;
    auto report = NewReport(t, 9);
    report->detectionStrength = 1;
    report->sensorBits = 512;
    report->AddReporter(s.GetId(), SensorGameTime(), 512);
    report->SetFlags(8);
    FillContact(*report);
    return report;
}
