// Detection attempts and the models, directors, jamming records, sensor and comm orders, comm links
// and the data-link events.
#include <cmath>
#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

#include "Arena/Entities/WorldAccessors.h"
#include "ContactFixture.h"
#include "Event/CreateEvent.h"
#include "Event/DataLinkEvents.h"
#include "MISSION/AIControl.h"
#include "sensors/CommOrders.h"
#include "sensors/CommStateEvent.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SensorKinds.h"
#include "sensors/SensorStateEvent.h"
#include "sensors/SonarData.h"
#include "sensors/SonarLog.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"

namespace {

using testunit::TestUnit;

// Fixture that builds small engagements from real sensors and test units on top of ContactWorld.
// Place puts a unit in the world, Fit mounts a sensor on it, and SonarPair combines both into a
// ready listener and target. The usual path is to place units, fit and tune sensors, build a
// DetectionAttempt from the geometry of that moment, then hand it to AttemptDetection, where null
// means no detection.
class Detection : public ContactWorld {
protected:
    // Altitude and sensorHeight are set separately, so a submerged unit needs both negative;
    // passing only an altitude leaves the height at 10. The horizon range of 20 is a common
    // default that the visual test overrides to move a target across the horizon limit.
    TestUnit& Place(char letter, std::uint16_t id, double latDeg, double lonDeg, double altitude = 0, double height = 10)
    {
        auto& u = static_cast<TestUnit&>(AddUnit(letter, id, latDeg, lonDeg));
        u.SetAltitude(altitude);
        u.sensorHeight = height;
        u.horizonRange = 20;
        return u;
    }
    // Creates the sensor for the code, gives it a free id and an owner, then moves it into the
    // unit's list. The returned reference points at the object the list now holds, so it must not
    // be used after that sensor is removed from the unit.
    Sensor& Fit(Unit& u, std::uint32_t code, std::uint32_t state)
    {
        auto s = CreateSensor(code);
        // The id has to be chosen before the insert, as the list finds sensors by id and a second
        // sensor on the same unit needs its own.
        s->SetId(u.sensors.NextFreeId());
        s->owner = &u;
        s->state.SetRaw(state);
        return *u.sensors.Insert(std::move(s));
    }
    /// A ship (id 5) and a loud submarine (id 2) a little over a mile off, the ship with a sonar.
    Sonar& SonarPair(std::uint32_t code, std::uint32_t state, std::uint32_t band)
    {
        TestUnit& ship = Place('S', 5, 10, 20);
        // 0.02 degrees of latitude is 1.2 nm. Altitude and sensor height are both -100, so the
        // submarine counts as submerged whichever of the two a sensor reads.
        Place('U', 2, 10.02, 20, -100, -100);
        facts.sonar[2] = 200;
        // The cast is unchecked, so the code must be one for which CreateSensor makes a Sonar; the
        // tests here pass 4 and 5.
        auto& sonar = static_cast<Sonar&>(Fit(ship, code, state));
        sonar.maxRange = 30;
        sonar.capabilities = sensor::kSubSearch;
        sonar.searchFrequency = band;
        // DeriveBand works from searchFrequency, so it must run after the frequency is set. A test
        // that changes the frequency later has to call it again, or bandIndex stays that of the
        // old frequency.
        sonar.DeriveBand();
        return sonar;
    }
};

// ---- The attempt ----

TEST(AttemptGeometry, LogRangeSectorsAndFolds)
{
    // Range zero has a defined result instead of the logarithm of zero; two units at one position
    // rely on it in the next test.
    EXPECT_EQ(DetectionAttempt::LogRangeOf(0), -34);
    EXPECT_EQ(DetectionAttempt::LogRangeOf(100), 166);
    EXPECT_EQ(DetectionAttempt::LogRangeOf(99), 166);
    EXPECT_EQ(DetectionAttempt::LogRangeOf(4096), 326);
    const std::int32_t deg = DetectionAttempt::kDegree;
    EXPECT_EQ(DetectionAttempt::SectorOf(0), 0x1);
    EXPECT_EQ(DetectionAttempt::SectorOf(180 * deg), 0x80);
    EXPECT_EQ(DetectionAttempt::SectorOf(315 * deg), 0x10);
    // Zero and a full turn are different inputs here: 0 degrees gives 0x1 while 360 gives 0x8. A
    // caller must not swap one for the other. In the next check -45 folds to 315, which is why it
    // shares the bit 0x10.
    EXPECT_EQ(DetectionAttempt::SectorOf(360 * deg), 0x8) << "a whole turn folds to 360 degrees";
    EXPECT_EQ(DetectionAttempt::SectorOf(-45 * deg), 0x10);
    EXPECT_EQ(DetectionAttempt::Fold(0), 0);
    EXPECT_EQ(DetectionAttempt::Fold(-1), DetectionAttempt::kTurn - 1);
    // Two turns fold to kTurn, not to 0, while an input of 0 stays 0. The product is formed in 64
    // bits so that doubling kTurn cannot overflow before Fold sees it.
    EXPECT_EQ(DetectionAttempt::Fold(2 * static_cast<std::int64_t>(DetectionAttempt::kTurn)), DetectionAttempt::kTurn);
}

TEST_F(Detection, OnePositionAndReversal)
{
    TestUnit& a = Place('S', 1, 10, 20);
    TestUnit& b = Place('S', 2, 10, 20);
    // Coinciding units have no direction between them, so this pins the fallback values: range 0,
    // the log range of zero, a level elevation and all three horizon checks passing.
    DetectionAttempt same(a, b, false);
    EXPECT_EQ(same.Range(), 0);
    EXPECT_EQ(same.LogRange(), -34);
    EXPECT_EQ(same.ElevationAngle(), 0);
    EXPECT_TRUE(same.WithinHorizon() && same.WithinThreeQuarterHorizon() && same.WithinExtendedHorizon());

    TestUnit& c = Place('S', 3, 10.1, 20.01);  // 6 nm, a little east of north
    DetectionAttempt ahead(a, c, false);
    EXPECT_EQ(ahead.SectorBit(), 0x1);
    a.course = 180 * kDeg;
    // The sector is measured relative to the sensing unit's course, so turning that unit to 180
    // degrees puts the same target astern. A new attempt is built after the turn to take in the
    // new course.
    DetectionAttempt astern(a, c, false);
    EXPECT_EQ(astern.SectorBit(), 0x80);
    const std::int32_t bearing = astern.Bearing();
    // Reverse swaps the sensing and the sensed unit. Doing it twice must restore the exact bearing
    // and sector, so no rounding may build up between the two directions.
    astern.Reverse();
    EXPECT_EQ(&astern.Sensing(), &c);
    astern.Reverse();
    EXPECT_EQ(astern.Bearing(), bearing);
    EXPECT_EQ(astern.SectorBit(), 0x80);
}

TEST_F(Detection, AnAltitudeThatIsNoNumberGivesNoElevation)
{
    TestUnit& a = Place('S', 1, 10, 20);
    TestUnit& b = Place('S', 2, 10.1, 20);
    // Covers both a NaN and an infinity. Either would otherwise pass through the angle arithmetic
    // and reach an integer conversion with no defined result, so the expected elevation is a plain
    // 0.
    for (const double bad : {std::nan(""), HUGE_VAL}) {
        b.altitude.SetRaw(bad);
        DetectionAttempt attempt(a, b, false);
        EXPECT_EQ(attempt.ElevationAngle(), 0);
    }
}

// ---- Radar ----

TEST_F(Detection, RadarSeesSurfacedSubsOnlyAndJammingCosts)
{
    TestUnit& ship = Place('S', 1, 10, 20);
    TestUnit& sub = Place('U', 2, 10.05, 20, 0, 0);  // 3 nm
    Sensor& radar = Fit(ship, 1, sensor::kActive);
    radar.maxRange = 40;
    radar.capabilities = sensor::kSurfaceSearch;
    radar.illuminateFrequency = 0x4;
    // All three signature entries are equal, so the expected signal is 300 whichever of them the
    // radar picks for this aspect.
    sub.radarSignature = {300, 300, 300};
    DetectionAttempt probe(ship, sub, true);
    // The expected signal is the signature less four times the log range. Detection needs the
    // signal to be at least activeTrackRD, so a threshold equal to the signal passes and one step
    // higher fails; this gives the formula an exact check on both sides.
    const std::int32_t signal = 300 - 4 * probe.LogRange();
    radar.activeTrackRD = static_cast<std::int16_t>(signal);
    EXPECT_NE(radar.AttemptDetection(probe), nullptr) << "a tracking attempt takes no roll";
    radar.activeTrackRD = static_cast<std::int16_t>(signal + 1);
    EXPECT_EQ(radar.AttemptDetection(probe), nullptr);

    sub.sensorHeight = -1;
    // With a threshold this low the signal cannot be what fails, so a null result must come from
    // the submerged height of -1.
    radar.activeTrackRD = -9999;
    DetectionAttempt under(ship, sub, true);
    EXPECT_EQ(radar.AttemptDetection(under), nullptr) << "no radar sees a submerged unit";
    sub.sensorHeight = 0;

    // Jammed in its band: e = -75 costs 4 x (200 - 260) = -240.
    auto jam = std::make_unique<ECMRec>(9);
    jam->SetLevel(0x4, 500);
    ship.ecmList.Insert(std::move(jam));
    // With passiveRD at 0 the jamming takes 240 off the signal, which moves the limit from signal
    // to signal - 240. The pair of thresholds -240 and -239 shows that the penalty is exactly that
    // large. Raising passiveRD by 75 lifts e from -75 to 0 and the old limit holds again.
    radar.passiveRD = 0;
    radar.activeTrackRD = static_cast<std::int16_t>(signal - 240);
    DetectionAttempt jammed(ship, sub, true);
    EXPECT_NE(radar.AttemptDetection(jammed), nullptr);
    radar.activeTrackRD = static_cast<std::int16_t>(signal - 239);
    DetectionAttempt jammed2(ship, sub, true);
    EXPECT_EQ(radar.AttemptDetection(jammed2), nullptr);
    radar.passiveRD = 75;  // e = 0: no penalty
    radar.activeTrackRD = static_cast<std::int16_t>(signal);
    DetectionAttempt cancelled(ship, sub, true);
    EXPECT_NE(radar.AttemptDetection(cancelled), nullptr);
    // The jamming level was recorded for band 0x4 only. Moving the radar to 0x8 while passiveRD
    // goes back to 0 shows that the band match, not the sensor's resistance, removes the penalty
    // here.
    radar.illuminateFrequency = 0x8;  // not jammed there
    radar.passiveRD = 0;
    DetectionAttempt elsewhere(ship, sub, true);
    EXPECT_NE(radar.AttemptDetection(elsewhere), nullptr) << "unjammed, no penalty";
}

// ---- Sonar ----

TEST_F(Detection, PassiveSonarListensForQuietTargetsOnePeriodInFour)
{
    Sonar& sonar = SonarPair(4, sensor::kPassive, 0x1000000);
    Unit& ship = *World().Units().Find(5);
    Unit& sub = *World().Units().Find(2);
    sonar.passiveRD = -200;
    World().Random().Seed(1);  // the best chance is 90 in 100: a fixed roll keeps the count certain
    int heard = 0;
    // Steps through four periods of 15. The listening ship has id 5 and 5 % 4 is 1, so the only
    // period in which it may hear the target is the one at t = 15, and the count must end at 1.
    for (std::uint32_t t = 0; t < 60; t += 15) {
        World().SetGameTime(t);
        DetectionAttempt a(ship, sub, false);
        if (sonar.AttemptDetection(a)) {
            ++heard;
            EXPECT_EQ((t / 15) % 4, 5u % 4) << "the listener's id picks the period";
        }
    }
    EXPECT_EQ(heard, 1);
}

// The elevation under the owner is kept for the last place asked: moving into shallow water changes the
// range at once, as a sonar never asked before reports it there.
TEST_F(Detection, SonarRangeFollowsItsOwnerIntoShallowWater)
{
    TempFolder dir("shallows");
    // Elevations are in tens of metres: -300 gives 3,000 m of water everywhere, and the -5 of the
    // bank gives 50 m.
    MapTestData d(12, 18, 8, 22, 1, -300);
    d.FillElevation(11, 20.5, 10.5, 21, -5);  // a bank 50 m deep
    session->map = std::make_unique<Map>();
    ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    Sonar& sonar = SonarPair(4, sensor::kPassive, 0x8000000);
    sonar.passiveRD = -60;
    sonar.maxRange = 300;
    Unit& ship = *World().Units().Find(5);
    // This first query in deep water matters: it fills the kept elevation, so the later query on
    // the bank would return a stale range if the move were not noticed.
    const std::uint16_t deep = sonar.GetRangeFor(sensor::kSubSearch);
    ship.location = DegPoint(10.75, 20.75);
    const std::uint16_t shallow = sonar.GetRangeFor(sensor::kSubSearch);
    // A second sonar with the same settings that has never been asked in deep water gives the
    // reference value. Its tuning must match the first sonar's line for line, or the comparison
    // would measure the settings and not the kept elevation.
    Sonar& fresh = static_cast<Sonar&>(Fit(ship, 4, sensor::kPassive));
    fresh.passiveRD = -60;
    fresh.maxRange = 300;
    fresh.capabilities = sensor::kSubSearch;
    fresh.searchFrequency = 0x8000000;
    fresh.DeriveBand();
    EXPECT_EQ(shallow, fresh.GetRangeFor(sensor::kSubSearch));
    // Guards the equality above: if the bank made no difference to the range, a stale value would
    // pass that check too.
    EXPECT_NE(shallow, deep) << "the bank's noise changes the range";
    // Going back must also refresh the kept elevation, so the change is checked in both
    // directions.
    ship.location = DegPoint(10, 20);
    EXPECT_EQ(sonar.GetRangeFor(sensor::kSubSearch), deep);
}

// The Mediterranean's conditions let the convergence zones carry the MF band too: its listening range
// may then pass the band's own limit, which it never does otherwise; a lower band is not affected.
TEST_F(Detection, TheMediterraneanBandLetsConvergenceZonesExtendTheMfBand)
{
    Sonar& mf = SonarPair(4, sensor::kPassive, 0x2000000);
    ASSERT_EQ(mf.bandIndex, 3u);
    Unit& ship = *World().Units().Find(5);
    // The second sonar is the control: its band index is 2, below the MF band's 3, and its range
    // must stay the same when the zone band switches.
    Sonar& mflf = static_cast<Sonar&>(Fit(ship, 4, sensor::kPassive));
    mflf.capabilities = sensor::kSubSearch;
    mflf.searchFrequency = 0x10000000;
    mflf.DeriveBand();
    ASSERT_EQ(mflf.bandIndex, 2u);
    SonarData& data = *World().Sonar();
    data.SetZoneSpacing(30);
    // A nearly lossless MF band: its zones reach far enough to show (the reach is a small part of the
    // loss range).
    data.SetAbsorption(3, 1e-6F);
    // The tables are rebuilt after the zone spacing and absorption are changed, so the ranges
    // asked for below rest on the new values.
    data.BuildLossTables();
    int beyondLimit = 0;
    // Sweeps 43 thresholds from -150 to 60. At each one the ranges are first taken with zone band
    // 1 and then with zone band 3, so both sonars are compared with themselves at the same
    // passiveRD.
    for (std::int16_t rd = -150; rd <= 60; rd += 5) {
        mf.passiveRD = mflf.passiveRD = rd;
        data.SetZoneBand(1);
        const std::uint16_t plain = mf.GetCapabilityValue(sensor::kSubSearch, 0);
        const std::uint16_t lower = mflf.GetCapabilityValue(sensor::kSubSearch, 0);
        EXPECT_LE(plain, mf.bandLimit) << rd;
        data.SetZoneBand(3);
        ASSERT_EQ(data.zoneBandFlag, 1);
        const std::uint16_t extended = mf.GetCapabilityValue(sensor::kSubSearch, 0);
        EXPECT_GE(extended, plain) << rd;
        beyondLimit += extended > mf.bandLimit;
        EXPECT_EQ(mflf.GetCapabilityValue(sensor::kSubSearch, 0), lower) << rd;
    }
    // Without this check the sweep could pass with the extended range merely equal to the plain
    // one; at least one threshold must carry the MF range past its band limit.
    EXPECT_GT(beyondLimit, 0);
}

TEST_F(Detection, SonarLogCompactLine)
{
    Sonar& sonar = SonarPair(5, sensor::kActive, 0x2000000);
    Unit& ship = *World().Units().Find(5);
    Unit& sub = *World().Units().Find(2);
    sonar.searchSignal = 50;
    sonar.activeRD = -100;  // enough signal for the roll
    std::vector<std::string> lines;
    // Mode 1 sends one compact line for each attempt. The lambda holds a reference to a local
    // vector, so the sink has to be removed before that vector goes out of scope.
    SetSonarLogSink(1, [&](const std::string& line) { lines.push_back(line); });
    DetectionAttempt a(ship, sub, false);
    bool detected[2];
    for (bool& d : detected) {
        World().Random().Seed(1991);  // the same seed writes the same line, roll and all
        d = sonar.AttemptDetection(a) != nullptr;
    }
    SetSonarLogSink(0, {});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(detected[0], detected[1]);
    // Only the start of the line is pinned, up to the search signal of 50. The range is divided by
    // the conversion factor and cut to a whole number, as the log does. What follows is left open,
    // except that the last letter must agree with the result of the attempt.
    const std::string expected = "0,5,1,2," + std::to_string(static_cast<long long>(a.Range() / 0.494476)) + ",0,A,MF Sonar,50,";
    EXPECT_EQ(lines[0].substr(0, expected.size()), expected) << lines[0];
    EXPECT_EQ(lines[0].back(), detected[0] ? 'Y' : 'N') << lines[0];
}

// The layer lies at 50 m: a target at -50 m shares the surface ship's side of it, one at -50.5 m does
// not. With the signal excess at 0 the direct path gives even odds: rolls 0 to 50 detect.
TEST_F(Detection, SonarLayerAtFiftyMetresAndEvenOddsAtZeroExcess)
{
    Sonar& sonar = SonarPair(5, sensor::kActive, 0x2000000);
    Unit& ship = *World().Units().Find(5);
    Unit& sub = *World().Units().Find(2);
    sonar.searchSignal = 50;
    sonar.activeRD = -100;
    std::string entry;
    SetSonarLogSink(2, [&](const std::string& text) { entry = text; });
    // Clears the captured text first, so that an attempt which logs nothing cannot be judged by
    // the previous entry. The attempt is rebuilt each time because the submarine's depth changes
    // between calls.
    auto attempt = [&] {
        entry.clear();
        DetectionAttempt a(ship, sub, false);
        return sonar.AttemptDetection(a) != nullptr;
    };
    // -50 and -50.5 lie on either side of the limit and show that the layer depth itself counts as
    // the shallow side. The last case leaves the submarine at -100, so the tuning below runs with
    // the cross-layer effect in force.
    for (const auto& [depth, cross] : {std::pair{-50.0, false}, std::pair{-50.5, true}, std::pair{-100.0, true}}) {
        sub.SetAltitude(depth);
        attempt();
        EXPECT_EQ(entry.find("Cross Layer Detection Effect") != std::string::npos, cross) << depth << "\n" << entry;
    }

    // Bring the excess to exactly 0 (each step of activeRD is one of d, and of SE).
    auto excess = [&] {
        const auto at = entry.find("(SE) = ");
        return at == std::string::npos ? 9999 : std::stoi(entry.substr(at + 7));
    };
    // Raising activeRD by one lowers the excess by one, so adding the excess to it cancels it.
    // With an excess of 37, activeRD goes from -100 to -63 and the next attempt should log 0. The
    // loop stops as soon as it does, or after four tries.
    for (int i = 0; i < 4 && excess() != 0; ++i) {
        sonar.activeRD = static_cast<std::int16_t>(sonar.activeRD + excess());
        attempt();
    }
    ASSERT_EQ(excess(), 0) << entry;
    EXPECT_NE(entry.find("Direct Path Detection, 50 pDet"), std::string::npos) << entry;
    // Seeds whose first roll is 50 and 51: the attempt draws nothing before its roll.
    auto seedRolling = [&](std::uint16_t roll) {
        for (std::uint32_t seed = 1;; ++seed) {
            World().Random().Seed(seed);
            if (RandomRoll(100) == roll) return seed;
        }
    };
    for (const auto& [roll, detects] : {std::pair{std::uint16_t{0}, true}, std::pair{std::uint16_t{50}, true},
                                         std::pair{std::uint16_t{51}, false}, std::pair{std::uint16_t{99}, false}}) {
        World().Random().Seed(seedRolling(roll));
        EXPECT_EQ(attempt(), detects) << "roll " << roll << "\n" << entry;
    }
    SetSonarLogSink(0, {});
}

// ---- Light sensors, ESM, MAD, seeker ----

TEST_F(Detection, MadDepthsAndQuietness)
{
    TestUnit& plane = Place('P', 1, 10, 20, 100, 100);
    Sensor& mad = Fit(plane, 9, sensor::kPassive);
    mad.capabilities = sensor::kSubSearch;
    // 0.0002 degrees is about 0.012 nm, so the aircraft is almost overhead of both submarines and
    // depth is what separates the two cases.
    TestUnit& deep = Place('U', 2, 10.0002, 20, -600, -600);
    DetectionAttempt a(plane, deep, false);
    EXPECT_EQ(mad.AttemptDetection(a), nullptr) << "never below 500 m";
    TestUnit& mid = Place('U', 3, 10.0002, 20, -100, -100);
    DetectionAttempt b(plane, mid, false);
    EXPECT_NE(mad.AttemptDetection(b), nullptr);
}

// A semi-active seeker makes no test at all: a ridge that blocks the line of sight does not stop it.
TEST_F(Detection, ASeekerReportsBehindTerrain)
{
    TempFolder dir("seeker");
    MapTestData d(12, 18, 8, 22, 1, -10);
    // Both latitudes are 10.5, so the ridge is a single row. Ship and target sit at 10.1 and 10.9
    // on the same meridian, inside its span of longitudes, so the line between them must cross it.
    d.FillElevation(10.5, 19.5, 10.5, 21, 300);  // a 3,000 m ridge across the line
    session->map = std::make_unique<Map>();
    ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    TestUnit& ship = Place('S', 1, 10.1, 20.2);
    TestUnit& target = Place('S', 2, 10.9, 20.2);
    Sensor& seeker = Fit(ship, 8, sensor::kOff);
    DetectionAttempt a(ship, target, true);
    // Shows first that the ridge really blocks the view; otherwise the report below would prove
    // nothing about terrain.
    EXPECT_FALSE(a.CheckLineOfSight()) << "the ridge masks the target";
    EXPECT_NE(seeker.AttemptDetection(a), nullptr);
}

TEST_F(Detection, SeekerAlwaysReportsAndEsmNamesADecoyWithoutItsClass)
{
    TestUnit& missile = Place('W', 1, 10, 20, 10, 10);
    // The target is five degrees away in both latitude and longitude, and the seeker is off with
    // no range set. None of this stops the report, so callers have to decide for themselves
    // whether a seeker may see the target.
    TestUnit& ship = Place('S', 2, 15, 25);
    Sensor& seeker = Fit(missile, 8, sensor::kOff);
    DetectionAttempt far(missile, ship, true);
    auto report = seeker.AttemptDetection(far);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->sensorBits, 256u);

    TestUnit& listener = Place('S', 3, 10, 20);
    TestUnit& decoy = Place('W', 4, 10.05, 20, 5, 5);
    // A real class number is set so that the classId of 0 checked below shows the class being
    // withheld, not one that was never there.
    decoy.databaseId = 77;
    facts.weaponType[4] = 2048;
    Sensor& emitter = Fit(decoy, 1, sensor::kActive);
    emitter.searchFrequency = 0x4;
    emitter.searchSignal = 900;
    // Called once the emitter's band and signal are set, so that the unit's emission levels
    // include them before the ESM listens.
    decoy.UpdateEmissionLevels();
    Sensor& esm = Fit(listener, 6, sensor::kPassive);
    esm.searchFrequency = 0xFFF;
    esm.maxRange = 100;
    esm.capabilities = sensor::kAirSearch | sensor::kSurfaceSearch;
    DetectionAttempt heard(listener, decoy, false);
    auto r = esm.AttemptDetection(heard);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->classId, 0) << "a decoy keeps its class hidden";
    EXPECT_TRUE(r->HasFlags(Contact::kSideKnown, true) || (r->changeFlags & 2));
    EXPECT_NE(r->emitters.Find(emitter.GetId()), nullptr);
}

TEST_F(Detection, VisualShipFromShipNeedsTheThreeQuarterHorizon)
{
    // Fixes the light level so that the result does not depend on time or place. The source is set
    // through a free function and not held by the fixture, so the test puts it back at the end, or
    // later tests would keep this light.
    SetLightConditionSource([](const Unit&) { return 1; });
    TestUnit& a = Place('S', 1, 10, 20);
    facts.category[2] = 1;
    Sensor& eye = Fit(a, 2, sensor::kPassive);
    eye.maxRange = 50;
    // A very low threshold and a range of 50 leave the horizon rule to decide between the two
    // cases.
    eye.passiveRD = -2000;
    eye.capabilities = 0x133;
    a.horizonRange = 10;
    TestUnit& near = Place('S', 2, 10.2, 20);  // 12 nm: inside 3 x (10 + 10) / 4 = 15
    near.horizonRange = 10;
    DetectionAttempt in(a, near, false);
    EXPECT_NE(eye.AttemptDetection(in), nullptr);
    near.horizonRange = 5;  // 3 x 15 / 4 = 11 < 12
    DetectionAttempt out(a, near, false);
    EXPECT_EQ(eye.AttemptDetection(out), nullptr);
    SetLightConditionSource(nullptr);
}

TEST_F(Detection, TheBuiltInEyeLooksForTheAttemptsSensingUnit)
{
    SetLightConditionSource([](const Unit&) { return 1; });
    TestUnit& a = Place('S', 1, 10, 20);
    TestUnit& b = Place('S', 2, 10.05, 20);
    TestUnit& target = Place('P', 3, 10.02, 20, 2000, 2000);
    target.visualSignature = {400, 400, 400};
    // Two lookers take turns with the same shared eye sensor. If the first one's identity stayed
    // behind, the second report would name the wrong unit.
    for (TestUnit* looker : {&a, &b}) {
        DetectionAttempt look(*looker, target, false);
        auto report = LookWithEye(look);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->reporters.begin()->first, looker->GetId());
    }
    EXPECT_EQ(DefaultEyeSensor().owner, nullptr) << "the eye keeps no owner";
    SetLightConditionSource(nullptr);
}

// ---- Directors ----

TEST_F(Detection, DirectorsShareWidenedWindowsAndRefuseWhilePassive)
{
    TestUnit& ship = Place('S', 1, 10, 20);
    TestUnit& target = Place('P', 2, 10.05, 20, 3000, 3000);
    Sensor& director = Fit(ship, 1, sensor::kActive);
    director.maxRange = 40;
    director.capabilities = sensor::kAirSearch;
    director.activeTrackRD = -9999;
    director.maxTracks = 1;
    // Makes the channels from maxTracks, so it comes after maxTracks is set; with one track there
    // is a single channel to compete for.
    director.AllocateChannels();
    World().SetGameTime(100);
    DetectionAttempt a(ship, target, true);
    EXPECT_TRUE(director.AllocateDirector(a, true, DirectorAllocationTimer(2, 100, 200), 1));
    // The same target shares its director, and the window grows to cover both requests: 100 to 200
    // and 100 to 300 become one entry from 100 to 300. The third request, 250 to 260, already fits
    // inside and leaves the entry as it is.
    EXPECT_TRUE(director.AllocateDirector(a, true, DirectorAllocationTimer(2, 100, 300), 1));
    EXPECT_TRUE(director.AllocateDirector(a, true, DirectorAllocationTimer(2, 250, 260), 1)) << "a future window reserves only";
    ASSERT_EQ(director.Channel(0).Count(), 1u);
    EXPECT_EQ(director.Channel(0).First()->start, 100u);
    EXPECT_EQ(director.Channel(0).First()->end, 300u);
    // Two of the three requests cover the current time of 100 and are counted; the one starting at
    // 250 is not. One director in use for two counted requests shows the sharing.
    EXPECT_EQ(director.directing.Find(2)->number, 2);
    EXPECT_EQ(director.directorsInUse, 1);
    TestUnit& other = Place('P', 3, 10.05, 20.01, 3000, 3000);
    DetectionAttempt b(ship, other, true);
    EXPECT_FALSE(director.CanAllocateDirector(b, DirectorAllocationTimer(3, 120, 130))) << "the only channel is busy";
    // Target 2 was accepted three times above, so the refusals here come from the sensor's state
    // and not from a busy channel.
    director.state = sensor::kPassive;
    EXPECT_FALSE(director.AllocateDirector(a, true, DirectorAllocationTimer(2, 100, 200), 1));
    director.state = sensor::kOff;
    EXPECT_FALSE(director.CanAllocateDirector(a, DirectorAllocationTimer(2, 100, 200)));
}

// ---- Jamming records ----

TEST_F(Detection, JammingRecordsByBandAndOldFiles)
{
    ECMRec rec(4);
    rec.SetLevel(0x3, 100);
    rec.SetLevel(0x30, 200);
    EXPECT_EQ(rec.bandMask, 0x33u);
    EXPECT_EQ(rec.levels[4], 200);
    // -32767 is the value for no jamming: storing it also clears the band bits, so the mask goes
    // from 0x33 back to 0x30.
    rec.SetLevel(0x3, -32767);
    EXPECT_EQ(rec.bandMask, 0x30u);
    EXPECT_EQ(rec.levels[0], -32767);
    rec.SetLevel(0x1F000000, 90);
    EXPECT_EQ(rec.bandMask, 0x30u) << "sonar bands hold no jamming";
    rec.SetLevel(0xE0000000u, 90);  // bits nobody uses: kept in the mask, never an index
    EXPECT_EQ(rec.bandMask, 0xE0000030u);
    std::int32_t levels[24];
    std::fill(std::begin(levels), std::end(levels), -32767);
    rec.CollectLevels(0x3, levels);
    EXPECT_EQ(levels[0], -32767);
    // Asks for all 32 bits although the array has 24 entries. The mask holds bits 29 to 31 at this
    // point, so CollectLevels has to leave out bits beyond the array or it would write past its
    // end.
    rec.CollectLevels(0xFFFFFFFF, levels);
    EXPECT_EQ(levels[5], 200);

    // Any nonzero value will do: reading 0 back later then shows that the older form does not
    // carry this field.
    rec.extraValue = 7;
    ByteWriter w;
    rec.Write(w);
    // The reader chooses the record layout by the session's file version, so the version is
    // changed after the write and before the read. The older record is the first 52 bytes, and
    // Left() being 0 confirms that the reader takes exactly those.
    session->fileVersion = FormatVersion(3, 5, 13, 0);
    const std::string old = w.Data().substr(0, 52);
    ByteReader r(old);
    ECMRec back;
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(back.bandMask, 0xE0000030u);
    EXPECT_EQ(back.extraValue, 0);
    EXPECT_EQ(back.jammerId, 0u);
    IDListOfFileMgr<ECMRec> list;
    ByteWriter lw;
    // A stored list is a 16-bit count followed by its records.
    lw.u16(1);
    lw.bytes(old);
    ByteReader lr(lw.Data());
    ASSERT_TRUE(list.Read(lr));
    DropUnkeyedJammingRecords(list);
    EXPECT_EQ(list.Count(), 0u) << "a record without its jammer is dropped; the pass rebuilds it";
}

// ---- Sensor orders ----

TEST_F(Detection, IntermittentSonarOrderAlternates)
{
    TestUnit& ship = Place('S', 1, 10, 20);
    Sensor& sonar = Fit(ship, 5, sensor::kPassive);
    World().Events().Clear();
    World().SetGameTime(1000);
    // The order is handled directly and never passed to ScheduleEvent, so the test keeps ownership
    // and deletes it at the end.
    auto* order = new SensorStateEvent;
    order->unitId = 1;
    order->sensorType = 5;
    order->requestedState = 2;
    order->passiveTime = 600;
    order->activeTime = 60;
    // Each call switches the sonar over and sets the order's time to the end of the spell just
    // begun: 1000 + 60 = 1060 for the active spell, then 1060 + 600 = 1660 for the passive one.
    // Returning true means the order carries on.
    EXPECT_TRUE(order->HandleEvent());
    EXPECT_EQ(sonar.state, sensor::kActive);
    EXPECT_EQ(order->GetTime(), 1060u);
    EXPECT_TRUE(ship.Flags() & sensor::kUnitSonarEmitting);
    World().SetGameTime(1060);
    EXPECT_TRUE(order->HandleEvent());
    EXPECT_EQ(sonar.state, sensor::kPassive);
    EXPECT_EQ(order->GetTime(), 1660u);
    char text[64];
    EXPECT_TRUE(order->Describe(text, sizeof text));
    EXPECT_STREQ(text, "Set Active/Passive Sonar  intermittant.");
    delete order;
}

TEST_F(Detection, AGroupOrderSplitsAQueuedAllSensorsOrder)
{
    Place('S', 1, 10, 20);
    World().Events().Clear();
    auto* all = new SensorStateEvent;
    all->unitId = 1;
    all->requestedState = 3;
    all->SetTime(500);
    ScheduleEvent(all);
    auto* radar = new SensorStateEvent;
    radar->unitId = 1;
    radar->sensorType = 1;
    radar->SetTime(700);
    ScheduleEvent(radar);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> queued;
    // Kind 8 selects the sensor orders, which is what makes the cast to SensorStateEvent valid.
    for (GameEvent* e = World().Events().FindNext(nullptr, 8); e; e = World().Events().FindNext(e, 8))
        queued.push_back({static_cast<SensorStateEvent*>(e)->sensorType, e->GetTime()});
    std::sort(queued.begin(), queued.end());
    // The order for all sensors is replaced by one for each remaining group, 5 and 7, both keeping
    // its time of 500, while the new radar order stands alone at 700. The list is sorted by group
    // first, as the queue's own order is not under test.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {{1, 700}, {5, 500}, {7, 500}};
    EXPECT_EQ(queued, expected);
}

TEST_F(Detection, TowedArraysOffOnATurnBackWhenFastEnough)
{
    TestUnit& sub = Place('U', 1, 10, 20, -100, -100);
    Sensor& towed = Fit(sub, 15, sensor::kPassive);
    World().SetGameTime(50);
    TowedArrayStatusEvent e(1);
    EXPECT_TRUE(e.HandleEvent());
    EXPECT_EQ(towed.state, sensor::kOff);
    // The first call switches the array off and asks to be run again 300 later, 50 + 300 = 350.
    // Once the speed is 5 the next call restores the passive state and returns false, which ends
    // the event.
    EXPECT_EQ(e.GetTime(), 350u);
    sub.speed = 5;
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_EQ(towed.state, sensor::kPassive);
}

// ---- Comms ----

TEST_F(Detection, CommLinksChannelsBandsAndBreaks)
{
    TestUnit& a = Place('S', 1, 10, 20);
    TestUnit& b = Place('S', 2, 10.05, 20);
    TestUnit& c = Place('S', 3, 10.05, 20.05);
    auto radio = [](std::uint16_t id, std::uint32_t band, std::uint8_t channels) {
        auto k = std::make_unique<Comm>(id);
        k->commType = Comm::kRadio;
        k->flags = band;
        k->range = 100;
        k->channels = channels;
        return k;
    };
    a.comms.Insert(radio(1, 0x10000, 1));
    b.comms.Insert(radio(1, 0x40000, 4));
    DetectionAttempt ab(a, b, false);
    EXPECT_FALSE(a.comms.First()->UpdateLink(ab, false)) << "radios need a common band";
    b.comms.Find(1)->flags = 0x10000;
    EXPECT_TRUE(a.comms.First()->UpdateLink(ab, false));
    EXPECT_EQ(a.comms.First()->state, 2u) << "one channel: Active on the first link";
    c.comms.Insert(radio(1, 0x10000, 4));
    DetectionAttempt ac(a, c, false);
    EXPECT_FALSE(a.comms.First()->UpdateLink(ac, false)) << "a full comm takes no more links";

    auto link = [](std::uint16_t type) {
        auto k = std::make_unique<Comm>(2);
        k->commType = type;
        k->range = 100;
        k->channels = 4;
        k->flags = Comm::kBroadcast;
        return k;
    };
    a.comms.Insert(link(24));
    c.comms.Insert(link(24));
    a.SetCommsActive();
    c.SetCommsActive();
    // The call goes to the first comm, a radio whose only channel is taken, and still succeeds
    // through the data link with id 2. UpdateLink therefore works on through the comms that follow
    // in the list.
    EXPECT_TRUE(a.comms.First()->UpdateLink(ac, false)) << "data links need no common band";
    Comm& mine = *a.comms.Find(2);
    EXPECT_TRUE(mine.flags & Comm::kLinked);
    a.networkLinkUnitId = 3;
    c.SetCommsPassive();
    DetectionAttempt again(a, c, false);
    // CanCommunicate does more than answer: finding the far end passive, it also takes the link
    // down on both units. The checks below look at both ends for that reason.
    EXPECT_FALSE(a.comms.First()->CanCommunicate(again, false));
    EXPECT_FALSE(mine.IsLinkedTo(3));
    EXPECT_FALSE(c.comms.Find(2)->IsLinkedTo(1)) << "a broken link leaves both ends";
    EXPECT_EQ(mine.state, 3u);
    EXPECT_FALSE(mine.flags & Comm::kLinked);
    EXPECT_EQ(mine.flags.Get(), Comm::kBroadcast) << "the last link going clears the linked mark only";
    EXPECT_EQ(c.comms.Find(2)->flags.Get(), Comm::kBroadcast);
}

TEST_F(Detection, CommOrderFactorZeroWaitsAHundredTimesTheSpell)
{
    EXPECT_EQ(CommSpreadFactor(0, 0), 100u);
    EXPECT_EQ(CommSpreadFactor(120, 110), 1u) << "a byte factor of 0 becomes 1";
    EXPECT_EQ(CommSpreadFactor(-100, 50), 156u) << "the byte rule otherwise stays";
    Place('S', 1, 10, 20);
    World().SetGameTime(10);
    CommOrder o;
    o.unitId = 1;
    o.requestedState = 2;
    o.activeTime = 30;
    o.passiveTime = 300;
    EXPECT_TRUE(HandleCommOrder(o));
    // The active spell starts at 10 and lasts 30, so the next change is due at 40. The requested
    // state has already moved from 2 to 3, which makes the next run begin the passive spell.
    EXPECT_EQ(o.time, 40u);
    EXPECT_EQ(o.requestedState, 3u);
    EXPECT_TRUE(World().Units().Find(1)->Flags() & Unit::kFlagCommsOn);
}

// ---- Data-link events ----

TEST_F(Detection, MergesRedirectQueuedMergesAndReports)
{
    Place('S', 1, 10, 20);
    Place('S', 2, 10, 20.1);
    Place('S', 3, 10, 20.2);
    AddNetwork(1, {1});  // A
    AddNetwork(2, {2});  // B
    AddNetwork(3, {3});  // C
    World().Events().Clear();
    auto* cIntoA = new MergeNetworkEvent(3, 1);
    cIntoA->SetTime(900);
    ScheduleEvent(cIntoA);
    auto* aIntoD = new MergeNetworkEvent(1, 4);
    aIntoD->SetTime(900);
    ScheduleEvent(aIntoD);
    auto* report = new NewContactEvent(1, std::make_unique<Contact>(*World().Units().Find(3), 1));
    report->SetTime(900);
    ScheduleEvent(report);
    // Run directly from the stack, never queued. Absorbing network 1 into 2 has to repair each
    // queued event that still names 1: C into A becomes C into B, the merge that would absorb 1 is
    // removed, and the contact report moves to network 2.
    MergeNetworkEvent aIntoB(1, 2);
    aIntoB.HandleEvent();
    EXPECT_EQ(World().Networks().Find(1), nullptr);
    EXPECT_EQ(cIntoA->absorbingId, 2);
    int merges = 0;
    // Walks the queue for kind 5 and does not touch aIntoD, which may no longer exist once it has
    // been dropped.
    for (GameEvent* e = World().Events().FindNext(nullptr, 5); e; e = World().Events().FindNext(e, 5)) ++merges;
    EXPECT_EQ(merges, 1) << "A into D is dropped";
    EXPECT_EQ(report->NetworkId(), 2);
    // Merging a network with itself must do nothing; carried out as a normal merge it would remove
    // the network that is meant to survive.
    MergeNetworkEvent self(2, 2);
    self.HandleEvent();
    EXPECT_NE(World().Networks().Find(2), nullptr);
}

TEST_F(Detection, BroadcastsReachFriendlyNetworksAboveMinusTwenty)
{
    World().Sides().AddSide(1);
    Unit& sender = AddUnit('S', 1, 10, 20);
    Unit& shallow = AddUnit('U', 2, 10, 20.1);
    Unit& deep = AddUnit('U', 3, 10, 20.1);
    Unit& stranger = AddUnit('S', 4, 10, 20.1, 9);  // side 9 names no side: not friendly, not fatal
    // -15 and -25 lie on either side of the -20 limit at the same position, so depth alone decides
    // which submarine's network receives the broadcast.
    shallow.SetAltitude(-15);
    deep.SetAltitude(-25);
    auto radio = std::make_unique<Comm>(1);
    radio->flags = Comm::kBroadcast;
    radio->range = 50;
    // Only the sender gets a comm. The receiving units have none, so the broadcast must not depend
    // on equipment at their end.
    sender.comms.Insert(std::move(radio));
    AddNetwork(1, {1});
    AddNetwork(2, {2});
    AddNetwork(3, {3});
    AddNetwork(4, {4});
    (void)stranger;
    BroadcastNetworkEvent e(1);
    e.HandleEvent();
    EXPECT_NE(World().Networks().Find(2)->FindContact(1), nullptr);
    EXPECT_EQ(World().Networks().Find(3)->FindContact(1), nullptr);
    EXPECT_EQ(World().Networks().Find(4)->FindContact(1), nullptr);
}

}  // namespace
