// The sensor check: type, the range differences each class of sensor needs, and the fields a
// director (a sensor some weapon names among its directors) needs.
#include "annex/AnnexLists.h"
#include "editor/database/SanityChecks.h"

namespace {

// Groups the numeric sensor types by the set of rules that applies to them. None stands for a type
// that no group rule covers.
enum class SensorClass { None, Active, ActivePassive, Ecm, PassiveOnly };

// Type 0 and types from 18 up fall to the default and are reported by CheckSensors. Types 11 and
// 15 also give None but pass its range test, so only the director and track rules apply to them.
SensorClass ClassOf(std::uint32_t type)
{
    switch (type) {
    case 1: case 10: case 17: return SensorClass::Active;
    case 5: case 13: return SensorClass::ActivePassive;
    case 7: return SensorClass::Ecm;
    case 2: case 3: case 4: case 6: case 8: case 9: case 12: case 14: case 16: return SensorClass::PassiveOnly;
    default: return SensorClass::None;
    }
}

}  // namespace

SanityCheckResult CheckSensors()
{
    sanity::Report report;
    // Even without a sensor list the report is written, so the caller still gets a result, just
    // with no findings.
    if (!SensorAnnex) return report.Write(kSensorCheckFile);

    // The director ids are gathered before the sensor walk because being a director is a property
    // of the weapons, not of the sensor record. Without a weapon list the set stays empty and
    // every sensor counts as a non-director.
    sanity::IdSet directors;
    if (WeaponAnnex)
        WeaponAnnex->ForEach([&](const AnnexWeapon& w) {
            for (std::uint16_t id : w.directors) directors.Add(id);
        });

    SensorAnnex->ForEach([&](const AnnexSensor& s) {
        const std::string tag = s.name + " # " + std::to_string(s.id);
        const std::string error = "ERROR: Sensor " + tag;
        const std::string warning = "warning: Sensor " + tag;
        const bool director = directors.Has(s.id);
        // The differences are read as unsigned 16-bit values, so a negative one would show up as a
        // large number: -1 becomes 65535 and fails the limit of 75 below.
        const std::uint16_t activeRD = static_cast<std::uint16_t>(s.activeDetectionDiff);
        const std::uint16_t activeTrackRD = static_cast<std::uint16_t>(s.activeTrackingDiff);
        const std::uint16_t passiveRD = static_cast<std::uint16_t>(s.passiveDetectionDiff);
        const std::int32_t type = static_cast<std::int32_t>(s.sensorType);

        if (type == 0 || type >= 18) report.Add(error + " has an invalid type");
        const SensorClass cls = ClassOf(s.sensorType);

        // For type 17 every nonzero passive difference is an error. Types 1 and 10 may carry one
        // up to 75, so 60 passes and 80 gives a warning.
        if (cls == SensorClass::Active && passiveRD != 0) {
            if (type == 17) report.Add(error + " is of active-only type but has a passiveRD");
            else if (passiveRD > 75)
                report.Add("warning: Radar " + tag +
                           " has an invalid passiveRD (ECCM noise cancellation, legitimate values are 0 - 75 )");
        }
        if (cls == SensorClass::Active || cls == SensorClass::ActivePassive) {
            // A missing active difference is only a warning on a director, which a weapon still
            // uses; on other sensors it is an error.
            if (activeRD == 0) {
                if (director) report.Add(warning + " is of active type but has no activeRD");
                else report.Add(error + " is of active type but has no activeRD and is not a director");
            }
            if (director && activeTrackRD == 0) report.Add(error + " is a director but has no activeTrackRD");
            if (!director && activeTrackRD != 0) report.Add(warning + " is not a director but has an activeTrackRD");
        }
        if (cls == SensorClass::Ecm) {
            if (passiveRD != 0) report.Add(error + " is of active-only type but has a passiveRD");
            if (s.searchSignal == 0 && s.illuminationSignal == 0)
                report.Add(error + " is an ECM type but has no searchSignal or illuminateSignal");
            // The search frequencies decide which kind of ECM this is. If they are set, the
            // illumination signal is not range-checked; if only illumination frequencies are set,
            // the signal must be 1 to 99, so 0 and 100 are both reported.
            if (s.searchFrequencies != 0) {
                if (s.searchSignal == 0)
                    report.Add(error + " is an offensive ECM type but has no Search Signal (noise jamming)");
            } else if (s.illuminationFrequencies != 0) {
                if (s.illuminationSignal < 1 || s.illuminationSignal > 99)
                    report.Add(error + " is a Defensive ECM type but an invalid Illuminate Signal (weapon pH reduction) of " +
                               std::to_string(s.illuminationSignal) + "\n  Legal range is 1 to 99.");
            } else {
                report.Add(error + " is an ECM type but has no Search Frequency (OECM) or Illuminate Frequency (DECM)");
            }
        }
        if (cls == SensorClass::PassiveOnly) {
            if (activeRD != 0) report.Add(error + " is of passive-only type but has an activeRD");
            if (activeTrackRD != 0) report.Add(error + " is of passive-only type but has an activeTrackRD");
        }
        // This applies to every class of sensor, None included. Types 2 and 3 get a warning for
        // missing illumination fields, but a director without tracks is an error for them too.
        if (director) {
            const std::string head = (type == 2 || type == 3 ? "warning: Visual or IR Sensor " : "ERROR: Sensor ") + tag;
            if (s.illuminationFrequencies == 0) report.Add(head + " is a director but has no illuminateFrequency");
            if (s.illuminationSignal == 0) report.Add(head + " is a director but has no activeIlluminateSignal");
            if (s.maxTracks == 0) report.Add(error + " is a director but has a maxTracks of 0");
        } else if (s.maxTracks != 0) {
            report.Add(warning + " is not in use as a director but has a maxTracks of " + std::to_string(s.maxTracks));
        }
    });
    return report.Write(kSensorCheckFile);
}
