/*
 * Runs the sensor checks once over fifteen sensors, most of them built to break particular rules,
 * and compares the whole report. Being a director is not a property of the sensor: it follows from
 * a weapon that lists the sensor's id, so the weapon is set up as well. The expected lines follow
 * sensor id order, and a sensor without a line there passes every check.
 */
#include "editor/SanityFixture.h"

namespace {

using namespace editortest;
using namespace sanitytest;

// The record is added first and then changed in place through Find. The name is S and the id,
// which ties each report line to its sensor. Frequencies and signals left out are 0, which the
// checks read as not set.
void Sensor(std::uint16_t id, std::uint32_t type, std::int16_t activeRD, std::int16_t trackRD, std::int16_t passiveRD,
            std::uint8_t maxTracks, std::uint32_t illumFreq = 0, std::int16_t illumSignal = 0,
            std::uint32_t searchFreq = 0, std::int16_t searchSignal = 0)
{
    AddSensor(id, "S" + std::to_string(id));
    AnnexSensor& s = *SensorAnnex->Find(id);
    s.sensorType = type;
    s.activeDetectionDiff = activeRD;
    s.activeTrackingDiff = trackRD;
    s.passiveDetectionDiff = passiveRD;
    s.maxTracks = maxTracks;
    s.illuminationFrequencies = illumFreq;
    s.illuminationSignal = illumSignal;
    s.searchFrequencies = searchFreq;
    s.searchSignal = searchSignal;
}

TEST_F(SanityChecks, Sensors)
{
    // Makes sensors 2, 3, 5 and 8 directors. Id 500 has no sensor, and the report is expected to
    // say nothing about it.
    Weapon(1, kMissile, "", "W").directors = {2, 3, 5, 8, 500};
    Sensor(1, 0, 0, 0, 0, 3);
    Sensor(2, 0, 0, 0, 0, 0);                  // invalid type, a director with nothing set
    Sensor(3, 2, 0, 0, 0, 1, 0, 1);            // Visual director without illumination frequency
    Sensor(4, 17, 0, 0, 5, 0);                 // Active-Only Sonar with a passive RD
    Sensor(5, 1, 0, 0, 76, 1, 1, 1);           // Radar director
    // At 75 the passive RD is still accepted, while 76 on sensor 5 draws a warning. The only line
    // for this sensor is about its tracking value of 4, as it is no director.
    Sensor(6, 1, 10, 4, 75, 0);                // Radar, passive RD at the limit
    Sensor(7, 7, 0, 0, 0, 0, 1, 0);            // defensive ECM without signals
    // Same values as sensor 3 but for the type: the missing frequency is an error here and only a
    // warning for a Visual sensor.
    Sensor(8, 8, 0, 0, 0, 1, 0, 1);            // Semi-Active director without illumination frequency
    Sensor(9, 7, 0, 0, 0, 0, 0, 0, 0, 5);      // ECM without frequencies
    Sensor(10, 7, 0, 0, 2, 0, 0, 3, 1, 0);     // offensive ECM without search signal
    Sensor(11, 4, 3, 2, 0, 0);                 // passive sonar with active RDs
    // One past type 17, which sensor 4 uses without a complaint about its type.
    Sensor(12, 18, 0, 0, 0, 0);
    Sensor(13, 0xFFFFFFFF, 0, 0, 0, 0);        // -1 as signed: valid range test is signed
    Sensor(14, 7, 0, 0, 0, 0, 1, 100, 0, 1);   // defensive ECM above the legal range
    Sensor(15, 7, 0, 0, 0, 0, 1, 99, 0, 0);    // within it
    // The last argument, 23, is the number of findings and not of lines: the list has 25, two of
    // which only continue the finding above them with the legal range.
    Expect(CheckSensors, kSensorCheckFile,
           {
               "ERROR: Sensor S1 # 1 has an invalid type",
               "warning: Sensor S1 # 1 is not in use as a director but has a maxTracks of 3",
               "ERROR: Sensor S2 # 2 has an invalid type",
               "ERROR: Sensor S2 # 2 is a director but has no illuminateFrequency",
               "ERROR: Sensor S2 # 2 is a director but has no activeIlluminateSignal",
               "ERROR: Sensor S2 # 2 is a director but has a maxTracks of 0",
               "warning: Visual or IR Sensor S3 # 3 is a director but has no illuminateFrequency",
               "ERROR: Sensor S4 # 4 is of active-only type but has a passiveRD",
               "ERROR: Sensor S4 # 4 is of active type but has no activeRD and is not a director",
               "warning: Radar S5 # 5 has an invalid passiveRD (ECCM noise cancellation, legitimate values are 0 - 75 )",
               "warning: Sensor S5 # 5 is of active type but has no activeRD",
               "ERROR: Sensor S5 # 5 is a director but has no activeTrackRD",
               "warning: Sensor S6 # 6 is not a director but has an activeTrackRD",
               "ERROR: Sensor S7 # 7 is an ECM type but has no searchSignal or illuminateSignal",
               "ERROR: Sensor S7 # 7 is a Defensive ECM type but an invalid Illuminate Signal (weapon pH reduction) of 0",
               "  Legal range is 1 to 99.",
               "ERROR: Sensor S8 # 8 is a director but has no illuminateFrequency",
               "ERROR: Sensor S9 # 9 is an ECM type but has no Search Frequency (OECM) or Illuminate Frequency (DECM)",
               "ERROR: Sensor S10 # 10 is of active-only type but has a passiveRD",
               "ERROR: Sensor S10 # 10 is an offensive ECM type but has no Search Signal (noise jamming)",
               "ERROR: Sensor S11 # 11 is of passive-only type but has an activeRD",
               "ERROR: Sensor S11 # 11 is of passive-only type but has an activeTrackRD",
               "ERROR: Sensor S12 # 12 has an invalid type",
               "ERROR: Sensor S14 # 14 is a Defensive ECM type but an invalid Illuminate Signal (weapon pH reduction) of 100",
               "  Legal range is 1 to 99.",
           },
           23);
}

}  // namespace
